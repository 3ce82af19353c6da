// The router access and the monitor's own settings as the settings window
// and `tgwatch setup` store them: "LanIP" in the one form the wizard and the
// monitor read back, [Monitor] keys changed in place with the rest of the
// profile left byte for byte, nothing written for a refusal or for no change.
#include "support/file_checks.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_poll.h"
#include "monitor/monitor_settings.h"
#include "monitor/router_access_settings.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QSettings>

using namespace korvelin;
using namespace korvelin::monitor;
using namespace korvelin::testing;

// Round-trip tests for the router settings: a test builds a TestEnvironment, puts a profile and
// registry values into it, calls writeRouterAccessSettings and then reads the result back by
// several routes. Those routes are the raw bytes of the profile, the stored "LanIP" text,
// splitLanIp, planPoll, readMonitorSettings and readRouterAccessSettings, so the writer and its
// different readers are held to one format. The refusal rows run checkRouterAccessSettings and the
// writer on the same input and expect the same message from both. The environment has to exist
// before a path is asked for or a key is written. The two metatype declarations let settings and
// fields travel through test data columns.
Q_DECLARE_METATYPE(korvelin::monitor::RouterAccessSettings)
Q_DECLARE_METATYPE(korvelin::monitor::RouterAccessField)

namespace {

// A profile as Korvelin's activation and a user's hand leave it.
const QByteArray kProfile = "; Trellgate-Monitor\r\n"
                            "[Trellgate]\r\n"
                            "Brand=Speedlink\r\n"
                            "StatusSite=status.htm\r\n"
                            "BeforeIP=WAN IP-Adresse:</td><td>\r\n"
                            "AfterIP=</td>\r\n"
                            "IsOnlineCheck=Verbunden\r\n"
                            "NotOnlineCheck=Getrennt\r\n"
                            "xDSLConnect=none\r\n"
                            "xDSLDisconnect=/cgi-bin/disconnect\r\n"
                            "[Monitor]\r\n"
                            "Interval=10\r\n"
                            "TimeLimit=8\r\n"
                            "; the hook updates the dynamic name\r\n";

// Interval, hook and notification keep the values of a fresh struct. The first test relies on
// that: it stores such settings over kProfile and expects the file unchanged, which holds because
// the fresh interval is the 10 that already stands in the profile.
RouterAccessSettings settingsWith(const QString &address, const QString &user, const QString &password)
{
    RouterAccessSettings s;
    s.address = address;
    s.user = user;
    s.password = password;
    return s;
}

// Takes the environment as an argument so that a path cannot be formed before the environment
// exists.
QString profilePath(const TestEnvironment &env)
{
    return env.windowsFile(kProfileName);
}

} // namespace

// A slot with a namesake ending in _data runs once per row. The environment is a local of the test
// function, so rows and tests set up their own files and do not depend on the order they run in.
class RouterAccessSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // The lanIp column is the exact text expected in the registry: user, colon, password, @ and
    // address, or the address alone when there is no access data.
    void accessIsStoredAsTheWizardAndTheMonitorReadIt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lanIp");
        QTest::newRow("address alone") << "192.168.2.1"
                                       << ""
                                       << ""
                                       << "192.168.2.1";
        QTest::newRow("user and password") << "192.168.2.1"
                                           << "admin"
                                           << "geheim"
                                           << "admin:geheim@192.168.2.1";
        // Without a user, "%20" holds the user's place in front of the colon. Reading must turn it
        // back into an empty user and not hand "%20" to the router.
        QTest::newRow("password alone") << "192.168.178.1"
                                        << ""
                                        << "geheim"
                                        << "%20:geheim@192.168.178.1";
        // The first colon ends the user name and later ones belong to the password:
        // "root:a:b:c@..." splits into "root" and "a:b:c". This is why a colon is refused in the
        // user name but allowed in the password.
        QTest::newRow("a colon in the password") << "10.0.0.138"
                                                 << "root"
                                                 << "a:b:c"
                                                 << "root:a:b:c@10.0.0.138";
        // The colon of the port comes after the @ and must stay with the address when the text is
        // split.
        QTest::newRow("host name and port") << "router.local:8080"
                                            << ""
                                            << "pw"
                                            << "%20:pw@router.local:8080";
        // Blanks are cut from the address alone; the next row shows that those in a password are
        // kept.
        QTest::newRow("blanks around the address") << "  192.168.2.1 "
                                                   << "admin"
                                                   << "pw"
                                                   << "admin:pw@192.168.2.1";
        // The leading and trailing blanks are part of the password, and trimming them would store
        // a different one. The umlauts and the euro sign all exist in Windows-1252, so they pass
        // the character check.
        QTest::newRow("blanks and umlauts in the password") << "192.168.2.1"
                                                            << "Jörg"
                                                            << " Pässwort € "
                                                            << "Jörg: Pässwort € @192.168.2.1";
    }

    void accessIsStoredAsTheWizardAndTheMonitorReadIt()
    {
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, lanIp);
        TestEnvironment env;
        TestEnvironment::writeFile(profilePath(env), kProfile);

        // Goes through the full writer, so the refusal checks run on these rows too; a row they
        // refuse would throw here.
        writeRouterAccessSettings(settingsWith(address, user, password));
        QCOMPARE(TrellgateKey::readString(kLanIpValue), lanIp);

        // The wizard's reading.
        const LanAccess access = splitLanIp(lanIp);
        QCOMPARE(access.address, address.trimmed());
        // An absent user and an empty one count as the same here, since the settings hold plain
        // strings. The same goes for the password below.
        QCOMPARE(access.user.value_or(QString()), user);
        QCOMPARE(access.password.value_or(QString()), password);
        // The monitor's: what it fetches and with which access data.
        const IniDocument profile = IniProfile(kProfileName).load();
        // The plan is built from the profile as stored and the LanIP text, the two sources the
        // access has to agree with.
        const PollPlan plan = planPoll(profile, lanIp, readMonitorSettings(profile));
        // Must come before the lines below: the request is optional, and a failed QVERIFY leaves
        // the function before it is dereferenced.
        QVERIFY(plan.request);
        QCOMPARE(plan.request->url, "http://" + address.trimmed().toLatin1() + "/status.htm");
        QCOMPARE(plan.request->user, user);
        QCOMPARE(plan.request->password, password);
        // And the settings themselves.
        QCOMPARE(readRouterAccessSettings(), settingsWith(address.trimmed(), user, password));
        // Nothing else changed in the profile.
        QCOMPARE(TestEnvironment::readFile(profilePath(env)), kProfile);
    }

    // One write covers both ways a key can change: Interval is already in kProfile and is
    // replaced, while Hook and Notify are missing and have to be added.
    void monitorKeysChangeInPlace()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(profilePath(env), kProfile);
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("admin:alt@192.168.2.1"), true);
        // A neighbour value in the same registry key, there only to show at the end that writing
        // the access leaves it alone.
        TrellgateKey::writeString(kToolVersionValue, QStringLiteral("3.0.0.2"), true);

        // Changes start from what was read, the way a settings window would work. Settings built
        // from nothing would also carry an empty user and password and overwrite the stored LanIP.
        RouterAccessSettings s = readRouterAccessSettings();
        QCOMPARE(s,
                 settingsWith(QStringLiteral("192.168.2.1"), QStringLiteral("admin"), QStringLiteral("alt")));
        s.intervalSeconds = 30;
        // The quoted argument contains a blank, so the text has to reach the file with its quotes;
        // without them the hook would later split into four words instead of three.
        s.hook = QStringLiteral("/bin/echo --quiet \"dyn name\"");
        s.notify = false;
        writeRouterAccessSettings(s);

        // Interval replaced where it stood, the new keys after the
        // section's last key and before its trailing comment.
        QCOMPARE(TestEnvironment::readFile(profilePath(env)),
                 QByteArray(kProfile)
                     .replace("Interval=10", "Interval=30")
                     .replace("TimeLimit=8\r\n",
                              "TimeLimit=8\r\nHook=/bin/echo --quiet \"dyn name\"\r\nNotify=0\r\n"));
        // Reads the new file with the monitor's own reader: the right bytes are of use only if it
        // takes them as the same values.
        const MonitorSettings read = readMonitorSettings(IniProfile(kProfileName).load());
        QCOMPARE(read.intervalSeconds, 30);
        QCOMPARE(read.hook,
                 (QStringList{QStringLiteral("/bin/echo"), QStringLiteral("--quiet"),
                              QStringLiteral("dyn name")}));
        QVERIFY(!read.notify);
        // An empty list shows that the reader found nothing to object to in the lines just
        // written.
        QVERIFY(read.problems.isEmpty());
        QCOMPARE(readRouterAccessSettings(), s);
        // The other values of the key stay.
        QCOMPARE(TrellgateKey::readString(kToolVersionValue), QStringLiteral("3.0.0.2"));
        QCOMPARE(TrellgateKey::readString(kLanIpValue), QStringLiteral("admin:alt@192.168.2.1"));

        // Back to the defaults: notifications on again, no hook.
        s.notify = true;
        s.hook.clear();
        // This write meets a profile that already has Hook and Notify lines. Only the effect is
        // checked afterwards, so the test leaves open whether the keys are removed or set to their
        // default values.
        writeRouterAccessSettings(s);
        const MonitorSettings again = readMonitorSettings(IniProfile(kProfileName).load());
        QVERIFY(again.notify);
        QVERIFY(again.hook.isEmpty());
    }

    // The words column is the hook split into program and arguments, as the monitor's reader
    // returns it.
    void aQuotedHookReadsBackAsGiven_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<QStringList>("words");
        // Here the quotes surround the whole value, the case in which the profile reader drops
        // them. The word list would look the same without them, so it is the comparison of the
        // text in the test that notices a loss.
        QTest::newRow("quoted program alone") << "\"/bin/echo\"" << QStringList{QStringLiteral("/bin/echo")};
        // The value begins and ends with a quote, but the two belong to different words. Dropping
        // them as a pair would leave /bin/echo" -n "a b, which no longer splits into these three
        // words.
        QTest::newRow("quoted first and last word")
            << "\"/bin/echo\" -n \"a b\""
            << QStringList{QStringLiteral("/bin/echo"), QStringLiteral("-n"), QStringLiteral("a b")};
        // A quote at the end without one at the start is not a pair around the value and must
        // survive.
        QTest::newRow("quoted last word only")
            << "/bin/echo \"a b\"" << QStringList{QStringLiteral("/bin/echo"), QStringLiteral("a b")};
        QTest::newRow("blanks around it")
            << "  /bin/echo x  " << QStringList{QStringLiteral("/bin/echo"), QStringLiteral("x")};
    }

    void aQuotedHookReadsBackAsGiven()
    {
        // The profile reader drops quotes around a whole value.
        QFETCH(QString, hook);
        QFETCH(QStringList, words);
        TestEnvironment env;
        // An address is needed although only the hook is of interest, because a blank address is
        // refused.
        RouterAccessSettings s = settingsWith(QStringLiteral("192.168.2.1"), {}, {});
        s.hook = hook;
        writeRouterAccessSettings(s);
        // Checks the words and then the text, since either can be right while the other is wrong:
        // the monitor runs the words, the settings window shows the text.
        QCOMPARE(readMonitorSettings(IniProfile(kProfileName).load()).hook, words);
        QCOMPARE(readRouterAccessSettings().hook, hook.trimmed());
    }

    void noChangeWritesNothing()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(profilePath(env), kProfile);
        // The form with "%20" is the one most easily changed by a round trip: it reads as an empty
        // user with password "pw" and must be put together again as exactly the same text.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("%20:pw@192.168.2.1"), true);
        // Both states are taken after the setup writes, so a difference later can only come from
        // the call under test.
        const FileState profileBefore = fileState(profilePath(env));
        const FileState storeBefore = fileState(env.registryFile());

        writeRouterAccessSettings(readRouterAccessSettings());
        QCOMPARE(fileState(profilePath(env)), profileBefore);
        QCOMPARE(fileState(env.registryFile()), storeBefore);

        // A profile without [Monitor] keeps its defaults unwritten too.
        TestEnvironment::writeFile(profilePath(env), "[Trellgate]\r\nBrand=X\r\n");
        // A new state is needed because the line above has just replaced the file.
        const FileState bare = fileState(profilePath(env));
        // The settings read here hold defaults for keys the file lacks. Writing them must not add
        // a [Monitor] section or an Interval=10 line.
        writeRouterAccessSettings(readRouterAccessSettings());
        QCOMPARE(fileState(profilePath(env)), bare);
    }

    void aBrokenIntervalIsWrittenRight()
    {
        // The monitor used the default for it; storing that default says so
        // in the file.
        TestEnvironment env;
        TestEnvironment::writeFile(profilePath(env), "[Monitor]\r\nInterval=zehn\r\n");
        RouterAccessSettings s = readRouterAccessSettings();
        // "zehn" is no number, so the reader falls back to 10, and that is the value handed to the
        // writer below.
        QCOMPARE(s.intervalSeconds, 10);
        // No address has been stored in this test, and the writer would refuse a blank one before
        // it reached the profile.
        s.address = QStringLiteral("192.168.2.1");
        writeRouterAccessSettings(s);
        // The number equals the default, yet the line is rewritten, because its text did not say
        // 10. A missing line is treated differently: it stays missing, as noChangeWritesNothing
        // shows.
        QCOMPARE(TestEnvironment::readFile(profilePath(env)), QByteArray("[Monitor]\r\nInterval=10\r\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<RouterAccessSettings>("settings");
        QTest::addColumn<RouterAccessField>("field");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");

        // The starting point of the rows below, each of which spoils one field, so the field and
        // message reported can be traced to that one change.
        const RouterAccessSettings good =
            settingsWith(QStringLiteral("192.168.2.1"), QStringLiteral("admin"), QStringLiteral("geheim"));
        // Returns a changed copy, so no row sees the change of another.
        auto with = [&good](auto change) {
            RouterAccessSettings s = good;
            change(s);
            return s;
        };
        using F = RouterAccessField;
        // Blanks alone count as no address and get a message of their own, different from the one
        // for text that is not an address.
        QTest::newRow("no address")
            << with([](auto &s) { s.address = QStringLiteral("  "); }) << F::Address
            << "Please enter the router's address (for example 192.168.1.1)."
            << "Bitte geben Sie die Adresse des Routers ein (zum Beispiel 192.168.1.1).";
        QTest::newRow("a path in the address")
            << with([](auto &s) { s.address = QStringLiteral("192.168.2.1/status.htm"); }) << F::Address
            << "\"192.168.2.1/status.htm\" is not a router address."
            << "\"192.168.2.1/status.htm\" ist keine Routeradresse.";
        // Access data belongs in the user and password fields. Accepted here, it would put a
        // second user part and a second @ into the LanIP text.
        QTest::newRow("access data in the address")
            << with([](auto &s) { s.address = QStringLiteral("admin:pw@192.168.2.1"); }) << F::Address
            << "is not a router address"
            << "ist keine Routeradresse";
        // Ports end at 65535, so a numeric port is not enough; its range is checked too.
        QTest::newRow("a port out of range")
            << with([](auto &s) { s.address = QStringLiteral("192.168.2.1:70000"); }) << F::Address
            << "is not a router address"
            << "ist keine Routeradresse";
        QTest::newRow("a colon in the user name") << with([](auto &s) { s.user = QStringLiteral("ad:min"); })
                                                  << F::User << "The user name cannot contain \":\" or \"@\""
                                                  << "Der Benutzername darf weder \":\" noch \"@\"";
        QTest::newRow("an @ in the user name") << with([](auto &s) { s.user = QStringLiteral("me@home"); })
                                               << F::User << "The user name cannot contain"
                                               << "Der Benutzername darf weder";
        QTest::newRow("the no-user mark as user name")
            << with([](auto &s) { s.user = QStringLiteral("%20"); }) << F::User
            << "\"%20\" stands for \"no user name\""
            << "\"%20\" steht für \"kein Benutzername\"";
        // The problem is reported on the password field, the one that is empty, and not on the
        // user name that was filled in.
        QTest::newRow("a user name without password")
            << with([](auto &s) { s.password.clear(); }) << F::Password
            << "A user name is kept only with a password."
            << "Ein Benutzername wird nur mit einem Passwort";
        QTest::newRow("an @ in the password") << with([](auto &s) { s.password = QStringLiteral("ge@heim"); })
                                              << F::Password << "The password cannot contain \"@\""
                                              << "Das Passwort darf kein \"@\" enthalten";
        // The message names the character and its code point, so the user can find it even in a
        // password. U+0142 has no place in Windows-1252, unlike the umlauts and euro sign stored
        // by the first test.
        QTest::newRow("a character outside Windows-1252")
            << with([](auto &s) { s.password = QStringLiteral("hasło"); }) << F::Password
            << "The character \"ł\" (U+0142) cannot be used here."
            << "Das Zeichen \"ł\" (U+0142)";
        QTest::newRow("a tab in the user name")
            << with([](auto &s) { s.user = QStringLiteral("ad\tmin"); }) << F::User << "Control characters"
            << "Steuerzeichen";
        // The nearest values outside the range are refused here and in the next row;
        // goodSettingsPass takes the limits 1 and 3600 themselves.
        QTest::newRow("interval 0")
            << with([](auto &s) { s.intervalSeconds = 0; }) << F::Interval
            << "The poll interval is a whole number of seconds from 1 to 3600."
            << "Das Abfrageintervall ist eine ganze Zahl von Sekunden von 1 bis 3600.";
        QTest::newRow("interval over an hour")
            << with([](auto &s) { s.intervalSeconds = 3601; }) << F::Interval << "from 1 to 3600"
            << "von 1 bis 3600";
        // The message holds the program without "--quiet", so the hook is split into words before
        // the file is looked for.
        QTest::newRow("a hook that is not there")
            << with([](auto &s) { s.hook = QStringLiteral("/nowhere/ddns-update --quiet"); }) << F::Hook
            << "The hook's program \"/nowhere/ddns-update\" was not found"
            << "Das Programm \"/nowhere/ddns-update\" des Hooks wurde nicht gefunden";
        // "/bin/echo " has 10 characters, so the command is 10 + 2040 = 2050 long, over the limit
        // of 2047. The program is a real one, which leaves the length as the reason for the
        // refusal.
        QTest::newRow("a hook longer than the monitor reads")
            << with([](auto &s) { s.hook = QStringLiteral("/bin/echo ") + QString(2040, QLatin1Char('x')); })
            << F::Hook << "The hook command is longer than 2047 characters."
            << "Der Befehl des Hooks ist länger als 2047 Zeichen.";
        // A slash without a leading one makes this a relative path. A bare name such as "echo" is
        // accepted in goodSettingsPass.
        QTest::newRow("a hook by a relative path")
            << with([](auto &s) { s.hook = QStringLiteral("bin/ddns-update"); }) << F::Hook
            << "Give its full path"
            << "Geben Sie seinen vollen Pfad an";
        // /tmp exists, so a check for mere existence would let it through.
        QTest::newRow("a hook that is a directory") << with([](auto &s) { s.hook = QStringLiteral("/tmp"); })
                                                    << F::Hook << "was not found or may not be run"
                                                    << "nicht gefunden oder darf nicht";
    }

    void refusals()
    {
        QFETCH(RouterAccessSettings, settings);
        QFETCH(RouterAccessField, field);
        QFETCH(QString, english);
        QFETCH(QString, german);
        TestEnvironment env;
        TestEnvironment::writeFile(profilePath(env), kProfile);
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        const FileState profileBefore = fileState(profilePath(env));
        const FileState storeBefore = fileState(env.registryFile());

        // 1 selects English and 49 German. The language lasts for one round, and the same settings
        // are checked and refused in both.
        for (const auto &[country, expected] : {std::pair{1, english}, std::pair{49, german}}) {
            const ScopedLangCountry language(country);
            const std::optional<RouterAccessProblem> problem = checkRouterAccessSettings(settings);
            QVERIFY(problem);
            QCOMPARE(problem->field, field);
            // Looks for a part of the message, so rows may give just the words that matter; the
            // full text is printed on failure.
            QVERIFY2(problem->message.contains(expected), qPrintable(problem->message));
            try {
                writeRouterAccessSettings(settings);
                // Reached only when the writer did not throw. QFAIL then leaves the test, so the
                // file comparison below is not run.
                QFAIL("stored what the check refuses");
            } catch (const PlatformError &error) {
                // The writer must throw with the text of the check, in the language now set, so a
                // caller can show either one.
                QCOMPARE(error.message(), problem->message);
            }
        }
        QCOMPARE(fileState(profilePath(env)), profileBefore);
        QCOMPARE(fileState(env.registryFile()), storeBefore);
    }

    void goodSettingsPass()
    {
        // An IPv6 address needs its brackets so that its own colons are not mistaken for the one
        // before the port.
        RouterAccessSettings s = settingsWith(QStringLiteral("[fd00::1]:80"), {}, QStringLiteral("x"));
        // A program name without a path passes, in contrast to the relative path among the
        // refusals.
        s.hook = QStringLiteral("echo");
        s.intervalSeconds = 3600;
        QVERIFY(!checkRouterAccessSettings(s));
        s.intervalSeconds = 1;
        s.address = QStringLiteral("router.home");
        QVERIFY(!checkRouterAccessSettings(s));
    }

    // 0 can stand for a refusal because it is outside the range 1 to 3600 and so is never a valid
    // result.
    void intervalAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds"); // 0: refused
        QTest::newRow("plain") << "30" << 30;
        QTest::newRow("blanks") << " 60 " << 60;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "3600" << 3600;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too long") << "3601" << 0;
        QTest::newRow("negative") << "-5" << 0;
        // Digits followed by other text are refused as a whole and not read as 10.
        QTest::newRow("a unit") << "10s" << 0;
        QTest::newRow("a fraction") << "2.5" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void intervalAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(parseIntervalSeconds(text).value_or(0), seconds);
    }

    // The steps build on each other in one environment: no key, a key without LanIP, an empty
    // LanIP, one with access data alone, and at last one with an address. Only the last counts as
    // a router being set.
    void whetherARouterIsSet()
    {
        TestEnvironment env;
        env.removeRegistryKey();
        QVERIFY(!hasRouterAddress());
        TrellgateKey::writeString(kToolVersionValue, QStringLiteral("3.0.0.2"), true);
        QVERIFY(!hasRouterAddress());
        TrellgateKey::writeString(kLanIpValue, QString(), true);
        QVERIFY(!hasRouterAddress());
        // Everything stands before the @ and nothing after it, so a test for non-empty text would
        // wrongly find a router here.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("admin:pw@"), true);
        QVERIFY(!hasRouterAddress());
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        QVERIFY(hasRouterAddress());
    }

    void aLanIpThatIsNotTextIsReported()
    {
        TestEnvironment env;
        {
            // A list: in the file, not only in this process's QSettings (a
            // number would be the text "42" to any other reader).
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            // QSettings writes its changes to the file when it is destroyed, so the closing brace
            // below must come before the reads.
            raw.setValue(kLanIpValue, QStringList{QStringLiteral("192.168.2.1"), QStringLiteral("80")});
        }
        // The yes-or-no question answers no for a value of the wrong type and does not throw,
        // while reading the settings below does.
        QVERIFY(!hasRouterAddress());
        try {
            readRouterAccessSettings();
            QFAIL("read a number as the router access");
        } catch (const PlatformError &error) {
            QCOMPARE(error.message(), QStringLiteral("Ungültiger Datentyp für 'LanIP'"));
        }
    }
};

// The .moc include has to stay below the class, because the code generated for its Q_OBJECT needs
// the full definition.
KORVELIN_TEST_MAIN(RouterAccessSettingsTest)
#include "tst_router_access_settings.moc"
