// The monitor's settings window, filled as a user fills it: it opens by
// itself where no router address is set, types into its fields, masks the
// password with "*", names a refused value and stays open, and what it
// stores is what the wizard and the monitor read back. It opens from the
// tray menu and from the status window with what is stored.
#include "support/file_checks.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "lang/lang.h"
#include "monitor/gui/monitor_app.h"
#include "monitor/gui/monitor_tray.h"
#include "monitor/gui/monitor_window.h"
#include "monitor/gui/router_settings_dialog.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_settings.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/twizard.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QComboBox>
#include <QTemporaryDir>

#include <atomic>

using namespace korvelin;
using namespace korvelin::monitor;
using namespace korvelin::testing;

namespace {

// Stands in for the router connection, so no test touches the network. Page fetches fail with
// "Connection refused" and are counted; a test compares the count before and after a step to see
// that the monitor tried again. Telnet calls are answered but not counted, so they never move the
// counter.
class CountingTransport : public RouterTransport {
public:
    FetchResult fetch(const FetchRequest &) override
    {
        ++fetches;
        return {false, 0, {}, "Connection refused"};
    }
    TelnetResult telnet(const TelnetRequest &) override { return {true, {}}; }
    // Atomic, so a fetch may raise it on another thread while the test reads it.
    std::atomic<int> fetches{0};
};

// The monitor's own files in a place of the test's.
class MonitorFilesHere {
public:
    // Both old values are saved before they are overwritten, so the destructor can put them back.
    // Create this before the MonitorApp, as the tests below do: locals are destroyed in reverse
    // order, so the app is gone before the variables change back and the directory is removed.
    MonitorFilesHere()
    {
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("run"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
        // The runtime directory is created here, while the state directory is only named.
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
    }
    ~MonitorFilesHere()
    {
        // This body runs before the members are destroyed, so the environment has stopped pointing
        // into m_dir by the time that directory is deleted.
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
        qputenv("XDG_STATE_HOME", m_previousState);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRuntime;
    QByteArray m_previousState;
};

// The shared pointer is taken by value and moved on, so the caller keeps its own reference and can
// read the fetch count while the engine uses the transport. The empty notifier swallows
// notifications that would otherwise go out during a test.
MonitorEngine::Options quietOptions(std::shared_ptr<CountingTransport> transport)
{
    MonitorEngine::Options options;
    options.transport = std::move(transport);
    options.notifier = [](const QString &, const QString &) {};
    return options;
}

// Replaces a field's content by key events, as a user would: Ctrl+A and Delete clear what is
// there, then the text is typed. An empty text therefore just clears the field. It takes any
// QWidget, because the interval is a spin box and the other fields are line edits.
void typeInto(QWidget &window, const char *name, const QString &text)
{
    QWidget *field = control<QWidget>(window, name);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Looks only at the menu's own actions, not into submenus, and by object name, so the language of
// the menu does not matter. A missing name ends the whole test program through qFatal; callers can
// use the result without a null check.
QAction *menuAction(const QMenu *menu, const QString &name)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    qFatal("no action %s", qPrintable(name));
}

} // namespace

// Opening, refilling and the new attempt after saving are tested through a whole MonitorApp.
// Refused values, the source and the failed write use a RouterSettingsDialog alone, which reads
// and writes the registry and the profile without an app.
class RouterSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, when their local objects are
    // already destroyed. A window still visible here has outlived its test.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    void firstStartOpensItAndTheUserFillsItIn_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("save");
        // Country 1 selects the English texts and 49 the German ones. The "&" marks the button's
        // shortcut letter and belongs to the compared text.
        QTest::newRow("English") << 1 << QStringLiteral("Trellgate-Monitor: Settings")
                                 << QStringLiteral("&Save");
        QTest::newRow("German") << 49 << QStringLiteral("Trellgate-Monitor: Einstellungen")
                                << QStringLiteral("&Speichern");
    }

    void firstStartOpensItAndTheUserFillsItIn()
    {
        QFETCH(int, country);
        QFETCH(QString, title);
        QFETCH(QString, save);
        // Set before the app builds its windows and held until the test ends, so that the texts
        // come out in the row's language.
        ScopedLangCountry language(country);
        TestEnvironment env;
        MonitorFilesHere files;
        // The profile holds a router definition but no address, and no interval or notification
        // setting either. The window thus opens for the missing address alone, and the 10 seconds
        // and the ticked box checked below are defaults.
        TestEnvironment::writeFile(env.windowsFile(kProfileName),
                                   "[Trellgate]\r\nBrand=Testrouter\r\nStatusSite=status.htm\r\n"
                                   "BeforeIP=WAN IP: \r\nAfterIP=<\r\nIsOnlineCheck=Connected\r\n");
        auto transport = std::make_shared<CountingTransport>();
        MonitorApp app(quietOptions(transport), false);
        app.start();

        // A new user: no router address yet, so the window is there.
        RouterSettingsDialog *dialog = app.settingsDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(controlText(*dialog, QStringLiteral("saveButton")), save);
        QVERIFY(control<QLineEdit>(*dialog, "addressEdit")->text().isEmpty());
        QCOMPARE(control<QSpinBox>(*dialog, "intervalSpin")->value(), 10);
        QVERIFY(control<QCheckBox>(*dialog, "notifyCheck")->isChecked());
        QVERIFY(!control<QLabel>(*dialog, "problemLabel")->isVisible());

        typeInto(*dialog, "addressEdit", QStringLiteral("192.168.2.1"));
        typeInto(*dialog, "userEdit", QStringLiteral("admin"));
        typeInto(*dialog, "passwordEdit", QStringLiteral("ge:heim"));
        // displayText() is what the field shows, not what it holds: seven characters, seven stars.
        QCOMPARE(control<QLineEdit>(*dialog, "passwordEdit")->displayText(), QStringLiteral("*******"));
        typeInto(*dialog, "intervalSpin", QStringLiteral("30"));
        // The quotes keep "dyn dns" together as one argument and are not part of it, so two list
        // entries come back. The program has to exist on the test machine, since the dialog
        // refuses a hook it cannot find.
        typeInto(*dialog, "hookEdit", QStringLiteral("/bin/echo \"dyn dns\""));
        // The box starts ticked, so one click turns notifications off.
        QTest::mouseClick(control<QCheckBox>(*dialog, "notifyCheck"), Qt::LeftButton);
        // Taken just before saving, because the monitor may have fetched already; only a rise
        // after the click shows that saving set off a new attempt.
        const int fetchesBefore = transport->fetches;
        click(*dialog, QStringLiteral("saveButton"));

        QVERIFY(!dialog->isVisible());
        QCOMPARE(TrellgateKey::readString(kLanIpValue), QStringLiteral("admin:ge:heim@192.168.2.1"));
        const MonitorSettings stored = readMonitorSettings(IniProfile(kProfileName).load());
        QCOMPARE(stored.intervalSeconds, 30);
        QCOMPARE(stored.hook, (QStringList{QStringLiteral("/bin/echo"), QStringLiteral("dyn dns")}));
        QVERIFY(!stored.notify);
        // The monitor tries the new access at once.
        QTRY_VERIFY(transport->fetches > fetchesBefore);

        // The wizard reads the same access back.
        TWizard wizard;
        QCOMPARE(control<QLineEdit>(wizard, "Edit1")->text(), QStringLiteral("192.168.2.1"));
        QCOMPARE(control<QLineEdit>(wizard, "Edit2")->text(), QStringLiteral("admin"));
        QCOMPARE(control<QLineEdit>(wizard, "Edit3")->text(), QStringLiteral("ge:heim"));
        app.window()->close();
    }

    // Each row spoils one field and gives the exact message. The messages for the address and the
    // hook quote the refused value; the one for the password does not show it.
    void aRefusedValueIsNamedAndNothingIsStored_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("a path in the address")
            << 1 << "addressEdit"
            << "192.168.2.1/status.htm"
            << "\"192.168.2.1/status.htm\" is not a router address. Give a host name or an IPv4 address, "
               "optionally followed by \":\" and a port (192.168.1.1:8080).";
        QTest::newRow("an @ in the password, German")
            << 49 << "passwordEdit"
            << "ge@heim"
            << "Das Passwort darf kein \"@\" enthalten: Der Monitor hielte den Rest für die Adresse des "
               "Routers. Bitte geben Sie dem Router ein Passwort ohne \"@\".";
        QTest::newRow("a hook that is not there")
            << 1 << "hookEdit"
            << "/nowhere/ddns"
            << "The hook's program \"/nowhere/ddns\" was not found or may not be run. Give its full path "
               "(the monitor runs it without a shell).";
    }

    void aRefusedValueIsNamedAndNothingIsStored()
    {
        QFETCH(int, country);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ScopedLangCountry language(country);
        TestEnvironment env;
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        // The baseline is taken after the address is written, so any later difference comes from
        // the dialog.
        const FileState store = fileState(env.registryFile());
        RouterSettingsDialog dialog;
        QVERIFY(showWindow(dialog));
        // A valid change made along with the refused one: it must not be stored on its own either.
        // In the password row, typeInto clears it again before typing the bad value.
        typeInto(dialog, "passwordEdit", QStringLiteral("geheim"));
        typeInto(dialog, qPrintable(field), text);
        click(dialog, QStringLiteral("saveButton"));

        QVERIFY(dialog.isVisible());
        QVERIFY(control<QLabel>(dialog, "problemLabel")->isVisible());
        QCOMPARE(controlText(dialog, QStringLiteral("problemLabel")), message);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(dialog, field));
        QCOMPARE(fileState(env.registryFile()), store);
        // The test wrote no profile, so one found here would mean that part of the settings was
        // saved despite the refusal.
        QVERIFY(!QFileInfo::exists(env.windowsFile(kProfileName)));

        // Put right, it saves.
        typeInto(dialog, qPrintable(field),
                 field == QLatin1String("hookEdit") ? QString() : QStringLiteral("x"));
        // The "x" was only a passing value for the address row; a real host name replaces it. In
        // the password row "x" stays as the new password, and in the hook row the cleared field
        // means no hook.
        if (field == QLatin1String("addressEdit"))
            typeInto(dialog, "addressEdit", QStringLiteral("router.home"));
        click(dialog, QStringLiteral("saveButton"));
        QVERIFY(!dialog.isVisible());
        QVERIFY(TrellgateKey::readString(kLanIpValue)->startsWith(QStringLiteral("%20:")));
    }

    // The source of the line's state: offered in both languages, shown as
    // stored; the router's own answer alone needs no router address.
    void offersTheSource()
    {
        // The environment and the dialog are built anew in each pass, so the source saved in the
        // first language cannot hide the default expected in the second.
        for (const int country : {1, 49}) {
            ScopedLangCountry language(country);
            TestEnvironment env;
            RouterSettingsDialog dialog;
            QVERIFY(showWindow(dialog));
            auto *combo = control<QComboBox>(dialog, "sourceCombo");
            QCOMPARE(combo->count(), 3);
            QCOMPARE(combo->currentData().toInt(), int(MonitorSource::Auto));
            QVERIFY(combo->itemText(2).contains(QStringLiteral("UPnP-IGD, NAT-PMP")));
            QCOMPARE(controlText(dialog, QStringLiteral("sourceLabel")),
                     country == 1 ? QStringLiteral("&State from:") : QStringLiteral("&Zustand aus:"));
            // Chosen by the entry's data rather than its position, so this step does not depend on
            // the order of the list.
            combo->setCurrentIndex(combo->findData(int(MonitorSource::Upnp)));
            click(dialog, QStringLiteral("saveButton"));
            QVERIFY2(!dialog.isVisible(), qPrintable(controlText(dialog, QStringLiteral("problemLabel"))));
            // The profile holds a word, not the number of the enum value.
            QCOMPARE(IniProfile(kProfileName).readString("Monitor", "Source", ""), QByteArray("upnp"));
            QVERIFY(!TrellgateKey::readString(kLanIpValue).has_value());

            // This second dialog is never shown, so the check also proves that the constructor
            // already loads the stored values.
            RouterSettingsDialog again;
            QCOMPARE(control<QComboBox>(again, "sourceCombo")->currentData().toInt(),
                     int(MonitorSource::Upnp));
        }
    }

    void aFailedWriteIsReportedAndTheWindowStays()
    {
        ScopedLangCountry language(1);
        TestEnvironment env;
        // Where the profile should be, a directory: it cannot be replaced.
        QVERIFY(QDir().mkpath(env.windowsFile(kProfileName) + QStringLiteral("/x")));
        RouterSettingsDialog dialog;
        QVERIFY(showWindow(dialog));
        typeInto(dialog, "addressEdit", QStringLiteral("192.168.2.1"));
        typeInto(dialog, "intervalSpin", QStringLiteral("60"));
        click(dialog, QStringLiteral("saveButton"));
        QVERIFY(dialog.isVisible());
        // A failed write is reported in a message box, which env.dialogs() records, whereas a
        // refused value appears in the dialog's problemLabel.
        QCOMPARE(env.dialogs().shown().size(), 1);
        const ShownDialog &shown = env.dialogs().shown().first();
        QCOMPARE(shown.icon, DialogIcon::Error);
        QVERIFY2(
            shown.text.startsWith(QStringLiteral("The settings were not saved: nach Tgwatch.ini kann nicht "
                                                 "geschrieben werden")),
            qPrintable(shown.text));
        // Only the profile is blocked, yet the address must not reach the registry either: a save
        // takes effect in both places or in neither. The typed address stays in its field for
        // another try.
        QVERIFY(!TrellgateKey::readString(kLanIpValue));
        QCOMPARE(control<QLineEdit>(dialog, "addressEdit")->text(), QStringLiteral("192.168.2.1"));
        dialog.close();
    }

    void opensFromTheTrayAndTheStatusWindowWithWhatIsStored()
    {
        ScopedLangCountry language(1);
        TestEnvironment env;
        MonitorFilesHere files;
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("%20:alt@10.0.0.138"), true);
        // Both values differ from the defaults of 10 seconds and a ticked box, so seeing 45 and an
        // empty box proves that they were read from the profile.
        TestEnvironment::writeFile(env.windowsFile(kProfileName), "[Monitor]\r\nInterval=45\r\nNotify=0\r\n");
        // Both states are taken before the app starts, so the comparison at the end also covers
        // anything written while starting, opening or cancelling.
        const FileState store = fileState(env.registryFile());
        const FileState profile = fileState(env.windowsFile(kProfileName));
        auto transport = std::make_shared<CountingTransport>();
        MonitorApp app(quietOptions(transport), true);
        app.start();
        // A router is set: nothing opens by itself.
        QVERIFY(!app.settingsDialog());

        menuAction(app.tray()->menu(), QStringLiteral("settingsAction"))->trigger();
        RouterSettingsDialog *dialog = app.settingsDialog();
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(control<QLineEdit>(*dialog, "addressEdit")->text(), QStringLiteral("10.0.0.138"));
        // The stored "%20" is shown as an empty user, not as a space or as the code itself.
        QVERIFY(control<QLineEdit>(*dialog, "userEdit")->text().isEmpty());
        QCOMPARE(control<QLineEdit>(*dialog, "passwordEdit")->displayText(), QStringLiteral("***"));
        QCOMPARE(control<QSpinBox>(*dialog, "intervalSpin")->value(), 45);
        QVERIFY(!control<QCheckBox>(*dialog, "notifyCheck")->isChecked());
        // Typed only to be thrown away: after Cancel, this address must not turn up when the
        // window opens again.
        typeInto(*dialog, "addressEdit", QStringLiteral("10.0.0.1"));
        click(*dialog, QStringLiteral("cancelButton"));
        QVERIFY(!dialog->isVisible());

        // From the status window: what is stored, not what was typed.
        app.showWindow();
        click(*app.window(), QStringLiteral("settingsButton"));
        // The same pointer is used as before Cancel, so the app must hide its dialog and keep it,
        // not delete it on closing. The fields have to be filled again at each opening, not just
        // in the constructor.
        QVERIFY(dialog->isVisible());
        QCOMPARE(control<QLineEdit>(*dialog, "addressEdit")->text(), QStringLiteral("10.0.0.138"));
        click(*dialog, QStringLiteral("saveButton"));
        QVERIFY(!dialog->isVisible());
        // Nothing changed, nothing written.
        QCOMPARE(fileState(env.registryFile()), store);
        QCOMPARE(fileState(env.windowsFile(kProfileName)), profile);
        app.window()->hide();
    }
};

// The moc file is included after the class because Q_OBJECT is used in a .cpp file; without it the
// test's meta-object code would be missing.
KORVELIN_TEST_MAIN(RouterSettingsDialogTest)
#include "tst_router_settings_dialog.moc"
