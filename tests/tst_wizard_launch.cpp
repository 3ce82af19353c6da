// New opens the wizard unless the monitor runs; the main window's timer
// lists what the wizard inserted once the wizard has closed.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/twizard.h"
#include "wizard/wizard_start.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSettings>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Shared setup for the tests that need no special start. The member order matters: env is built
// first and destroyed last, so both windows live inside the test environment, and form must
// precede list, which is looked up in it.
struct Windows {
    TestEnvironment env;
    TForm1 form;
    TWizard wizard;
    QListWidget *list;

    Windows() : list(control<QListWidget>(form, QStringLiteral("ListView1")))
    {
        form.setWizard(&wizard);
        showWindow(form);
    }

    // Presses New; `inside` runs once the wizard is open.
    void openWizard(const std::function<void()> &inside)
    {
        // Queued before the click, because the click returns only after the wizard has closed. The
        // timer fires in the event loop that runs while the wizard is open, so `inside` has to
        // close it or openWizard does not return.
        QTimer::singleShot(0, &wizard, [this, inside] {
            QVERIFY(wizard.isVisible());
            inside();
        });
        click(form, QStringLiteral("BitBtn4"));
    }
};

} // namespace

class WizardLaunchTest : public QObject {
    Q_OBJECT

private slots:
    void runningMonitorKeepsTheWizardClosed()
    {
        ScopedLangCountry english(1);
        Windows w;
        // A marker: opening the wizard sets the result to 0, so the 1 still found at the end shows
        // that New gave up before that reset.
        w.wizard.WizardResult = 1;
        w.env.setMonitorRunning(true);
        click(w.form, QStringLiteral("BitBtn4"));
        const auto shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Error"));
        QCOMPARE(shown[0].icon, DialogIcon::Information);
        QCOMPARE(shown[0].text,
                 QStringLiteral("Trellgate-Monitor is running!\r\rPlease exit Trellgate-Monitor before "
                                "creating a new routerdefinition."));
        QVERIFY(!w.wizard.isVisible());
        QCOMPARE(w.wizard.WizardResult, 1);
        QVERIFY(!w.form.timer().isActive());
    }

    void insertedDefinitionIsListedAfterTheWizardCloses()
    {
        Windows w;
        clickEntry(w.list, 3);
        const int before = w.list->count();
        w.openWizard([&] {
            QCOMPARE(w.wizard.WizardResult, 0);
            QVERIFY(w.form.timer().isActive());
            // What Insert does: a new section, then the wizard closes.
            IniProfile(catalogue::path()).writeString("Neu von Hand", "Brand", "x");
            // 2 is the result an insert leaves. The tick that handles it sets it back to 0, which
            // the last check relies on.
            w.wizard.WizardResult = 2;
            // A tick while the wizard is still open changes nothing.
            w.form.Timer1Timer();
            QCOMPARE(w.list->count(), before);
            w.wizard.close();
        });
        QVERIFY(!w.wizard.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(w.list->count(), before + 1, 5000);
        // Rows count from 0, so the old count is the index of the appended row: with 10 entries
        // before, the new one is row 10.
        QCOMPARE(w.list->item(before)->text(), QStringLiteral("Neu von Hand"));
        QCOMPARE(w.list->currentRow(), 3);
        QVERIFY(!w.form.timer().isActive());
        QCOMPARE(w.wizard.WizardResult, 0);
    }

    // After an insert the main window scrolls its list to the new entry at
    // the end. The selection stays where it was.
    void insertedEntryIsScrolledTo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("new section") << QStringLiteral("Zuletzt eingefügt");
        QTest::newRow("name with blanks around it") << QStringLiteral(" Zuletzt ");
    }

    void insertedEntryIsScrolledTo()
    {
        QFETCH(QString, name);
        // The index the new entry will get: the 300 sections written below and two further rows
        // fill rows 0 to 301, so the insert becomes row 302 and the count 303.
        const int row = 2 + 300;
        TestEnvironment env;
        QByteArray catalogueBytes;
        for (int i = 0; i < 300; ++i)
            catalogueBytes += "[Router " + QByteArray::number(i) + "]\r\nBrand=x\r\n";
        TestEnvironment::writeFile(catalogue::path(), catalogueBytes);
        env.dialogs().answer(DialogButton::No); // keep the catalogue at start
        TForm1 form;
        TWizard wizard;
        form.setWizard(&wizard);
        QVERIFY(showWindow(form));
        auto *list = control<QListWidget>(form, QStringLiteral("ListView1"));
        clickEntry(list, 3);
        // Back to the top, so that the end of the list is out of view and only a scroll after the
        // insert can bring the new row in.
        list->scrollToItem(list->item(0));

        QTimer::singleShot(0, &wizard, [&] {
            const auto edit = [&](int n) {
                return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n));
            };
            for (int n = 5; n <= 12; ++n)
                edit(n)->setText(QStringLiteral("x"));
            edit(11)->setText(name);
            click(wizard, QStringLiteral("BitBtn3"));
        });
        click(form, QStringLiteral("BitBtn4"));
        // Read before anything waits: the tick that handles the result runs once events are
        // processed again, and resets it to 0.
        QCOMPARE(wizard.WizardResult, 2);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), row + 1, 5000);
        // visualItemRect gives viewport coordinates, so a row scrolled out of view lies outside
        // the viewport's rectangle.
        QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->rect().contains(list->visualItemRect(list->item(row))),
                                 5000);
        QCOMPARE(list->currentRow(), 3);
    }

    void cancelReloadsAndStopsTheTimer()
    {
        Windows w;
        const int before = w.list->count();
        w.openWizard([&] { click(w.wizard, QStringLiteral("BitBtn2")); });
        // Cancel leaves 1, which makes the next tick reload and stop the timer. The count stays
        // the same only because nothing was written to the catalogue.
        QCOMPARE(w.wizard.WizardResult, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w.form.timer().isActive(), 5000);
        QCOMPARE(w.list->count(), before);
        QCOMPARE(w.wizard.WizardResult, 0);
    }

    void closeBoxLeavesTheTimerRunningUntilALaterRunEnds()
    {
        Windows w;
        const int before = w.list->count();
        w.openWizard([&] { w.wizard.close(); });
        // Closing the window without a button sets no result. With 0 a tick has nothing to act on,
        // so it neither reloads nor stops the timer.
        QCOMPARE(w.wizard.WizardResult, 0);
        QVERIFY(w.form.timer().isActive());
        IniProfile(catalogue::path()).writeString("Zwischendurch", "Brand", "x");
        w.form.Timer1Timer(); // a tick finds nothing to report
        QCOMPARE(w.list->count(), before);
        QVERIFY(w.form.timer().isActive());

        // The next run that ends with Cancel reloads.
        w.openWizard([&] { click(w.wizard, QStringLiteral("BitBtn2")); });
        // The extra row is the section written above without the wizard; Cancel itself inserts
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(w.list->count(), before + 1, 5000);
        QVERIFY(!w.form.timer().isActive());
    }

    void reopenedWizardShowsWhatWasLeft()
    {
        // Both runs use the one TWizard object, so text typed before a Cancel is still in its
        // fields.
        Windows w;
        w.openWizard([&] {
            control<QLineEdit>(w.wizard, QStringLiteral("Edit10"))->setText(QStringLiteral("Kurz"));
            click(w.wizard, QStringLiteral("BitBtn2"));
        });
        w.openWizard([&] {
            QCOMPARE(control<QLineEdit>(w.wizard, QStringLiteral("Edit10"))->text(), QStringLiteral("Kurz"));
            click(w.wizard, QStringLiteral("BitBtn2"));
        });
    }

    // The program reads what the wizard starts with at start and builds the
    // wizard's window at the first New: the fields show what was stored at
    // start, not what an activation stored since, and a "LanIP" error comes
    // at start, before any window is built.
    void wizardMadeAtNewShowsWhatWasReadAtStart()
    {
        TestEnvironment env;
        TrellgateKey::writeString(QStringLiteral("LanIP"), QStringLiteral("admin:geheim@192.168.2.1"), true);
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        TForm1 form;
        // Has to lie between the two writes: it takes status.htm, and the later other.htm must not
        // reach the fields.
        const WizardStart start = readWizardStart();
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "other.htm");
        // Empty until New calls the maker, which hands the form a pointer into this optional. A
        // second call would replace the wizard in place, hence the count in `made`.
        std::optional<TWizard> wizard;
        int made = 0;
        form.setWizardMaker([&] {
            ++made;
            return &wizard.emplace(start);
        });
        showWindow(form);
        QCOMPARE(made, 0);
        for (int opening = 1; opening <= 2; ++opening) {
            // The form is the context object here, since no wizard exists yet when the first timer
            // is set.
            QTimer::singleShot(0, &form, [&] {
                QVERIFY(wizard && wizard->isVisible());
                QCOMPARE(control<QLineEdit>(*wizard, QStringLiteral("Edit1"))->text(),
                         QStringLiteral("192.168.2.1"));
                QCOMPARE(control<QLineEdit>(*wizard, QStringLiteral("Edit2"))->text(),
                         QStringLiteral("admin"));
                QCOMPARE(control<QLineEdit>(*wizard, QStringLiteral("Edit4"))->text(),
                         QStringLiteral("status.htm"));
                QVERIFY(control<QAbstractButton>(*wizard, QStringLiteral("BitBtn1"))->isEnabled());
                click(*wizard, QStringLiteral("BitBtn2"));
            });
            click(form, QStringLiteral("BitBtn4"));
            QCOMPARE(made, 1);
        }
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void lanIpErrorComesAtStart()
    {
        TestEnvironment env;
        {
            // The inner scope makes QSettings write its file before the value is read. The value
            // goes in as a raw byte array, because TrellgateKey::writeString would store a string.
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("LanIP"), QByteArray("\x01", 1));
        }
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        const WizardStart start = readWizardStart();
        QCOMPARE(env.dialogs().shownTexts(), QStringList{QStringLiteral("Ungültiger Datentyp für 'LanIP'")});
        QCOMPARE(start.lanIp, QString());
        // Empty although the profile holds status.htm: after the LanIP error the start values
        // carry no status page either.
        QCOMPARE(start.statusSite, QString());
    }
};

KORVELIN_TEST_MAIN(WizardLaunchTest)
#include "tst_wizard_launch.moc"
