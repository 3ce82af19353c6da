// The wizard's fields: what Detect and Insert need, the duplicate-name box,
// and what the wizard restores at its creation.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "catalogue/catalogue.h"
#include "monitor/lan_ip.h"
#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/field_rules.h"
#include "wizard/twizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

QLineEdit *edit(TWizard &wizard, int number)
{
    return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(number));
}

QAbstractButton *button(TWizard &wizard, const char *name)
{
    return control<QAbstractButton>(wizard, QLatin1String(name));
}

void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

const QString kTakenBox = QStringLiteral("Dieser Router Existiert schon! bitte verwenden sie einen anderen Namen.");

} // namespace

class WizardFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void detectRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("statusPage");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("192.168.2.1") << "192.168.2.1" << "status.htm" << true;
        QTest::newRow("10.0.0.138") << "10.0.0.138" << "st.htm" << true;
        QTest::newRow("two dots") << "192.168.2" << "status.htm" << false;
        QTest::newRow("ends with third dot") << "192.168.2." << "status.htm" << false;
        QTest::newRow("letter after third dot") << "1.2.3.x" << "status.htm" << true;
        QTest::newRow("no status page") << "192.168.2.1" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("blank status page counts") << "1.2.3.4" << " " << true;
    }

    void detectRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, statusPage);
        QFETCH(bool, enabled);
        QCOMPARE(wizard::detectRuleAllows(address, statusPage), enabled);
    }

    void lanIpIsBuiltFromTheAccessFields_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lanIp");
        QTest::newRow("user and password") << "admin" << "geheim" << "admin:geheim@192.168.1.1";
        QTest::newRow("password alone") << "" << "geheim" << "%20:geheim@192.168.1.1";
        QTest::newRow("user without password") << "admin" << "" << "192.168.1.1";
        QTest::newRow("nothing") << "" << "" << "192.168.1.1";
        QTest::newRow("nothing escaped") << "a:b" << "p@ss" << "a:b:p@ss@192.168.1.1";
    }

    void lanIpIsBuiltFromTheAccessFields()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, lanIp);
        QCOMPARE(monitor::buildLanIp(user, password, QStringLiteral("192.168.1.1")), lanIp);
    }

    void lanIpIsRestoredAtCreation_data()
    {
        QTest::addColumn<QString>("lanIp");  // "-" for no value
        QTest::addColumn<QStringList>("fields");  // Edit1, Edit2, Edit3
        QTest::newRow("no value") << "-" << QStringList{"", "", ""};
        QTest::newRow("address only") << "192.168.1.1" << QStringList{"192.168.1.1", "", ""};
        QTest::newRow("empty user") << "%20:geheim@192.168.1.1" << QStringList{"192.168.1.1", "", "geheim"};
        QTest::newRow("user and password") << "admin:geheim@10.0.0.138" << QStringList{"10.0.0.138", "admin", "geheim"};
        QTest::newRow("user without colon") << "admin@10.0.0.138" << QStringList{"10.0.0.138", "", ""};
        // Split at the first "@": the rest of the password joins the address.
        QTest::newRow("password holding @") << "admin:ge@heim@10.0.0.1" << QStringList{"heim@10.0.0.1", "admin", "ge"};
    }

    void lanIpIsRestoredAtCreation()
    {
        QFETCH(QString, lanIp);
        QFETCH(QStringList, fields);
        TestEnvironment env;
        if (lanIp != QLatin1String("-"))
            TrellgateKey::writeString(QStringLiteral("LanIP"), lanIp, true);
        TWizard wizard;
        QCOMPARE((QStringList{edit(wizard, 1)->text(), edit(wizard, 2)->text(), edit(wizard, 3)->text()}), fields);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void statusPageIsRestoredAndDetectEnabledBeforeShowing()
    {
        TestEnvironment env;
        TrellgateKey::writeString(QStringLiteral("LanIP"), QStringLiteral("192.168.2.1"), true);
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        TWizard wizard;
        QCOMPARE(edit(wizard, 4)->text(), QStringLiteral("status.htm"));
        QCOMPARE(edit(wizard, 9)->text(), QStringLiteral("status.htm"));
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());
        QVERIFY(!wizard.isVisible());
    }

    void lanIpThatIsNotTextSkipsTheRestOfTheStart()
    {
        TestEnvironment env;
        {
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("LanIP"), QByteArray("\x01", 1));
        }
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        TWizard wizard;
        QCOMPARE(env.dialogs().shownTexts(), QStringList{QStringLiteral("Ungültiger Datentyp für 'LanIP'")});
        QCOMPARE(edit(wizard, 4)->text(), QString());
        // The rest of the window is there all the same.
        QCOMPARE(control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->currentText(), QStringLiteral("xDSL"));
    }

    void captionsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("texts");  // title, tabs, buttons 1 2 3, Label1, Label14, memo line 1
        QTest::newRow("English") << 1 << QStringList{
            "Create a new routerdefinition", "&IP-Detection", "I&NI-File", "&Find", "A&bbort", "Ins&ert",
            "Router IP-Address", "(for example Trellgate)",
            "Here you can create adjustments for currently not supported Routers."};
        QTest::newRow("German") << 41 << QStringList{
            "Neue Routerdefinition erstellen", "&IP-Erkennung", "I&NI-Datei", "&Finden", "A&bbrechen", "&Einfügen",
            "Router IP-Adresse", "(z.B. Trellgate)",
            "Hier können Sie Anpassungen für momentan nicht unterstützte Router selbst erstellen."};
    }

    void captionsFollowTheLanguage()
    {
        QFETCH(int, country);
        QFETCH(QStringList, texts);
        TestEnvironment env;
        ScopedLangCountry language(country);
        TWizard wizard;
        auto *pages = control<QTabWidget>(wizard, QStringLiteral("PageControl1"));
        const QStringList memo = control<QPlainTextEdit>(wizard, QStringLiteral("Memo1"))->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(memo.size(), 7);
        QVERIFY(memo[1].isEmpty() && memo[4].isEmpty());
        QCOMPARE((QStringList{wizard.windowTitle(), pages->tabText(0), pages->tabText(1),
                              button(wizard, "BitBtn1")->text(), button(wizard, "BitBtn2")->text(),
                              button(wizard, "BitBtn3")->text(), controlText(wizard, QStringLiteral("Label1")),
                              controlText(wizard, QStringLiteral("Label14")), memo[0]}),
                 texts);
        QCOMPARE(controlText(wizard, QStringLiteral("Label5")), QStringLiteral("BeforeIP"));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(wizard.objectName(), QStringLiteral("Wizard"));
        QCOMPARE(wizard.size(), QSize(521, 321));
    }

    void detectStaysEnabledOnceEnabled()
    {
        TestEnvironment env;
        TWizard wizard;
        type(edit(wizard, 4), QStringLiteral("st.htm"));
        type(edit(wizard, 1), QStringLiteral("10.0.0."));
        QVERIFY(!button(wizard, "BitBtn1")->isEnabled());
        type(edit(wizard, 1), QStringLiteral("1"));
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
        edit(wizard, 1)->clear();
        edit(wizard, 4)->clear();
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
    }

    void statusPageChangesOverwriteTheSecondPageCopy()
    {
        TestEnvironment env;
        TWizard wizard;
        type(edit(wizard, 4), QStringLiteral("a.htm"));
        edit(wizard, 9)->setText(QStringLiteral("von Hand"));
        type(edit(wizard, 1), QStringLiteral("1"));
        QCOMPARE(edit(wizard, 9)->text(), QStringLiteral("a.htm"));
    }

    void insertNeedsEveryRequiredField()
    {
        TestEnvironment env;
        TWizard wizard;
        for (int n : {5, 6, 7, 8, 10, 11, 12})
            edit(wizard, n)->setText(QStringLiteral(" "));
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());  // Edit9 still empty
        type(edit(wizard, 4), QStringLiteral("s"));  // copied into Edit9
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        // Neither the connection type nor the disconnect command matter.
        control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->setCurrentIndex(2);
        edit(wizard, 13)->setText(QStringLiteral("x"));
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        edit(wizard, 12)->clear();
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());
        edit(wizard, 12)->setText(QStringLiteral("x"));
        // An empty "AfterIP" is what a line end after the address reads back
        // as; the field says what it means.
        edit(wizard, 6)->clear();
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        QVERIFY(!edit(wizard, 6)->placeholderText().isEmpty());
    }

    void takenNameIsReportedOnEveryChange()
    {
        TestEnvironment env;
        ScopedLangCountry german(49);
        TestEnvironment::writeFile(catalogue::path(), "[Mein Router]\r\nBrand=x\r\n");
        TWizard wizard;
        for (int n : {5, 6, 7, 8, 10, 12})
            edit(wizard, n)->setText(QStringLiteral("x"));
        type(edit(wizard, 4), QStringLiteral("s"));
        QVERIFY(env.dialogs().shown().isEmpty());

        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        const auto box = env.dialogs().shown().first();
        QCOMPARE(box.title, QStringLiteral("Fehler"));
        QCOMPARE(box.icon, DialogIcon::Error);
        QCOMPARE(box.text, kTakenBox);
        QCOMPARE(box.buttons, QList<DialogButton>{DialogButton::Ok});
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());

        // Typing on the first page changes Edit9 and so asks again.
        type(edit(wizard, 4), QStringLiteral("t"));
        QCOMPARE(env.dialogs().shown().size(), 2);
        // The disconnect command and the type are not watched.
        edit(wizard, 13)->setText(QStringLiteral("x"));
        QCOMPARE(env.dialogs().shown().size(), 2);

        edit(wizard, 11)->setText(QStringLiteral("Mein Router 2"));
        QCOMPARE(env.dialogs().shown().size(), 2);
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
    }

    // The INI service stores a name without blanks around it and finds it
    // whatever its letter case: each of these would rewrite [Mein Router].
    void takenNameAsTheCatalogueStoresIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("exact") << QStringLiteral("Mein Router") << true;
        QTest::newRow("trailing blank") << QStringLiteral("Mein Router ") << true;
        QTest::newRow("leading blank and tab") << QStringLiteral(" \tMein Router") << true;
        QTest::newRow("other letter case") << QStringLiteral("mein ROUTER") << true;
        QTest::newRow("blank inside") << QStringLiteral("Mein  Router") << false;
        QTest::newRow("longer") << QStringLiteral("Mein Router 2") << false;
        // Only A-Z fold; the profile functions keep umlauts apart.
        QTest::newRow("umlaut case") << QStringLiteral("Mein Rüter") << false;
    }

    void takenNameAsTheCatalogueStoresIt()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QCOMPARE(wizard::nameTaken({"Mein Router", "Mein R\xDC" "ter"}, name), taken);
    }

    void settingTheSameTextRunsNoRule()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(catalogue::path(), "[Mein Router]\r\nBrand=x\r\n");
        TWizard wizard;
        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
    }

    void cancelHidesAndReportsCancelled()
    {
        TestEnvironment env;
        TWizard wizard;
        QTimer::singleShot(0, &wizard, [&] {
            edit(wizard, 10)->setText(QStringLiteral("behalten"));
            click(wizard, QStringLiteral("BitBtn2"));
        });
        wizard.exec();
        QCOMPARE(wizard.WizardResult, 1);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(edit(wizard, 10)->text(), QStringLiteral("behalten"));
    }

    void escapeDoesNotCloseTheWizard()
    {
        TestEnvironment env;
        TWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(wizard.isVisible());
        wizard.hide();
    }
};

KORVELIN_TEST_MAIN(WizardFieldsTest)
#include "tst_wizard_fields.moc"
