// What an address means and which source told it: the class of every
// address at each edge of its range; through a whole status page and
// through the router's own answer into the status, the history and the
// hook's environment; `Source=auto` taking the router where the page does
// not answer, and holding the hook back while page and router give
// different addresses.
#include "support/status_page.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/address_class.h"
#include "monitor/history.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "monitor/page_evaluation.h"
#include "monitor/status_notes.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::TestEnvironment;

// Needed to carry the enum through a QTest data column, where QFETCH reads it back by type. It
// stands outside every namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(korvelin::monitor::AddressClass)

namespace {

// Plays the router's web side: whatever answer was set last is given to every fetch until it is
// replaced. The mutex lets a fetch come from a thread other than the one that sets the page.
class PageRouter : public RouterTransport {
public:
    FetchResult fetch(const FetchRequest &) override
    {
        QMutexLocker lock(&mutex);
        ++fetches;
        return answer;
    }
    TelnetResult telnet(const TelnetRequest &) override { return {true, {}}; }
    void setPage(const QByteArray &page)
    {
        QMutexLocker lock(&mutex);
        answer = {true, 200, page, "HTTP/1.1 200 OK"};
    }
    void setFailure()
    {
        QMutexLocker lock(&mutex);
        // Cleared first, so that the page and the 200 of an earlier setPage() do not remain beside
        // the failure.
        answer = {};
        answer.reason = "Connection refused";
        answer.failure = FetchFailure::Refused;
    }
    QMutex mutex;
    FetchResult answer;
    // Counts failed fetches as well as answered ones. The tests read it without the mutex, after
    // poll() has returned.
    int fetches = 0;
};

// The router's own answer as a test sets it; records what it was asked with.
struct OwnAnswer {
    QMutex mutex;
    RouterAnswer answer;
    QList<RouterAnswerOptions> asked;

    // Replaces the whole answer, and gives the same gateway URLs for every state, Offline
    // included. routerAloneDecides() counts on this: the control URL set here must come back in
    // the options of the following poll.
    void set(LineState state, const QByteArray &address)
    {
        QMutexLocker lock(&mutex);
        answer = {};
        answer.reached = true;
        answer.state = state;
        answer.address = address;
        answer.protocol = RouterProtocol::UpnpIgd;
        answer.igd = {"http://192.168.1.1:5000/rootDesc.xml", "http://192.168.1.1:5000/ctl/IPConn",
                      "urn:schemas-upnp-org:service:WANIPConnection:1"};
    }
    // Notes the options before answering, so the size of `asked` is the number of polls that
    // turned to the router, and its first and last entries show what each of them already knew.
    RouterAnswer ask(const RouterAnswerOptions &options)
    {
        QMutexLocker lock(&mutex);
        asked.append(options);
        return answer;
    }
};

// The order of the members matters: they are destroyed from the last to the first, so the engine
// goes before the page, the router's answer and the directories it works with. An engine placed
// higher would outlive what its callbacks reach.
struct Fixture {
    TestEnvironment env;
    QTemporaryDir dir;
    std::shared_ptr<PageRouter> page = std::make_shared<PageRouter>();
    OwnAnswer own;
    std::unique_ptr<MonitorEngine> engine;

    // `source` is the word written after Source= in the profile. Hook, profile and registry value
    // are all in place before the engine is made, so it finds them whenever it reads them.
    explicit Fixture(const QByteArray &source)
    {
        const QString hook = dir.filePath(QStringLiteral("hook.sh"));
        TestEnvironment::writeFile(hook,
                                   "#!/bin/sh\necho \"$1|$2|$TGWATCH_SOURCE|$TGWATCH_ADDRESS_CLASS\" >> '"
                                       + QFile::encodeName(dir.filePath(QStringLiteral("hook.out"))) + "'\n");
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The tests count fetches and questions exactly, so no poll may come between those that
        // poll() asks for; the long Interval keeps timed ones out.
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   testing::kStatusPageDefinition
                                       + "[Monitor]\r\nInterval=3600\r\nNotify=0\r\nSource=" + source
                                       + "\r\nHook=\"" + QFile::encodeName(hook) + "\"\r\n");
        // The same host that the gateway URLs in OwnAnswer name.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.1.1"), true);
        MonitorEngine::Options options;
        options.transport = page;
        options.notifier = [](const QString &, const QString &) {};
        options.historyPath = dir.filePath(QStringLiteral("history.log"));
        options.hookLogPath = dir.filePath(QStringLiteral("hook.log"));
        options.statusPath = dir.filePath(QStringLiteral("status"));
        // The callback holds a pointer to this fixture, so the fixture must stay where it was
        // built for as long as the engine lives.
        options.askRouter = [this](const RouterAnswerOptions &asked) { return own.ask(asked); };
        engine = std::make_unique<MonitorEngine>(options);
    }

    // Runs one poll and returns the status it left. The first call on a fixture passes true to
    // start the engine; later ones ask for a further poll.
    MonitorStatus poll(bool start = false)
    {
        // Made before the poll is started, or a signal sent during start() or pollNow() would be
        // missed. For the same reason the list is checked before waiting: wait() looks only for a
        // signal still to come.
        QSignalSpy polled(engine.get(), &MonitorEngine::polled);
        if (start)
            engine->start();
        else
            engine->pollNow();
        if (polled.isEmpty() && !polled.wait(10000))
            qFatal("no poll");
        return engine->status();
    }

    // The whole log as written. Tests search it from the tab in front of the state, so whatever a
    // line begins with is not compared.
    QByteArray history() const
    {
        return TestEnvironment::readFile(dir.filePath(QStringLiteral("history.log")));
    }
};

} // namespace

// Each test that polls builds its own Fixture, so no history, hook output or remembered gateway
// passes from one to the next.
class MonitorSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, and cleanup() after it, so
    // the variable is absent just while a test runs.
    void init()
    {
        // The router's own answer comes from the test, never the network.
        qunsetenv("TGWATCH_ROUTER_INTERFACE");
    }
    void cleanup() { qputenv("TGWATCH_ROUTER_INTERFACE", "none"); }

    // Each range is tested by four addresses where it has neighbours on both sides: the last one
    // below, its first, its last, and the first one above. The address is also the row's name, so
    // a failure says which edge moved.
    void classAtEveryEdge_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<AddressClass>("expected");
        const auto row = [](const char *address, AddressClass expected) {
            QTest::newRow(address) << QByteArray(address) << expected;
        };
        using C = AddressClass;
        // Shared: the provider's carrier-grade NAT.
        row("100.63.255.255", C::Public);
        // The second number runs from 64 to 127 here, so 100.63 and 100.128 are already public.
        row("100.64.0.0", C::Shared);
        row("100.127.255.255", C::Shared);
        row("100.128.0.0", C::Public);
        // Private: the router sits behind another router.
        row("9.255.255.255", C::Public);
        row("10.0.0.0", C::Private);
        row("10.255.255.255", C::Private);
        row("11.0.0.0", C::Public);
        row("172.15.255.255", C::Public);
        // Only 16 to 31 in the second place are private; 172.15 and 172.32 are not.
        row("172.16.0.0", C::Private);
        row("172.31.255.255", C::Private);
        row("172.32.0.0", C::Public);
        row("192.167.255.255", C::Public);
        row("192.168.0.0", C::Private);
        row("192.168.255.255", C::Private);
        row("192.169.0.0", C::Public);
        row("169.253.255.255", C::Public);
        // Link-local addresses count as private too.
        row("169.254.0.0", C::Private);
        row("169.254.255.255", C::Private);
        row("169.255.0.0", C::Public);
        // None: no address a line can have.
        row("0.0.0.0", C::None);
        row("0.255.255.255", C::None);
        row("1.0.0.0", C::Public);
        row("126.255.255.255", C::Public);
        row("127.0.0.0", C::None);
        row("127.255.255.255", C::None);
        row("128.0.0.0", C::Public);
        row("223.255.255.255", C::Public);
        // Everything from 224 upwards is refused, multicast and reserved addresses alike.
        row("224.0.0.0", C::None);
        row("255.255.255.255", C::None);
        // Zeros in front are decimal, as everywhere in the monitor.
        row("010.0.0.1", C::Private);
        // Read as octal, 064 would be 52 and this address public; likewise 010 in the row before
        // would be 8.
        row("100.064.0.1", C::Shared);
        // Not an address.
        row("", C::None);
        row("100.64.0", C::None);
        row("100.64.0.256", C::None);
        // The blank at the end is not trimmed away.
        row("100.64.0.1 ", C::None);
    }

    void classAtEveryEdge()
    {
        QFETCH(QByteArray, address);
        QFETCH(AddressClass, expected);
        QCOMPARE(classifyAddress(address), expected);
        // The hook's "previous address" rule and the page's rule 2 count
        // exactly the public class.
        QCOMPARE(isPublicAddress(address), expected == AddressClass::Public);
        // Class to word and back must give the same class, so no two of the classes tested may
        // share a word.
        QCOMPARE(addressClassFromWord(addressClassWord(expected)), std::optional<AddressClass>(expected));
    }

    void meaningInBothLanguages()
    {
        MonitorStatus status;
        status.state = LineState::Online;
        status.address = "100.72.14.9";
        {
            const ScopedLangCountry english(1);
            QCOMPARE(addressMeaning(status),
                     QStringLiteral("No public IPv4 address: the provider shares one."));
        }
        {
            const ScopedLangCountry german(49);
            QCOMPARE(addressMeaning(status),
                     QStringLiteral("Keine öffentliche IPv4-Adresse: der Anbieter teilt eine."));
        }
        // A public address needs no explanation, and neither does a line that is offline without
        // one: both give an empty text.
        status.address = "81.14.207.63";
        QCOMPARE(addressMeaning(status), QString());
        status.state = LineState::Offline;
        status.address.clear();
        QCOMPARE(addressMeaning(status), QString());
    }

    // Through a whole status page: the shared address is reported, named
    // in the status and history, and handed to the hook with its class.
    void sharedAddressThroughThePage()
    {
        Fixture f("page");
        f.page->setPage(testing::wholeStatusPage(true, "100.72.14.9"));
        const MonitorStatus status = f.poll(true);
        QCOMPARE(status.state, LineState::Online);
        QCOMPARE(status.address, QByteArray("100.72.14.9"));
        QCOMPARE(status.source, StatusSource::Page);
        // With Source=page the router is not asked, even though it could be.
        QVERIFY(f.own.asked.isEmpty());
        QVERIFY(!addressMeaning(status).isEmpty());
        QVERIFY(statusDetails(status).contains(addressMeaning(status)));
        QVERIFY2(f.history().contains("\tonline\t100.72.14.9\tpage\tshared\n"), f.history().constData());
        // The hook is a process of its own and may end after the poll. The wait is for the line's
        // end, not for the file, which the shell creates before echo writes to it.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))).contains("\n"), 10000);
        QCOMPARE(TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))),
                 QByteArray("100.72.14.9|online|page|shared\n"));
    }

    // Source=upnp: the page is never fetched; the router's answer decides,
    // its gateway is remembered for the next poll.
    void routerAloneDecides()
    {
        Fixture f("upnp");
        f.own.set(LineState::Online, "192.168.178.20");
        MonitorStatus status = f.poll(true);
        QCOMPARE(f.page->fetches, 0);
        QCOMPARE(status.state, LineState::Online);
        QCOMPARE(status.source, StatusSource::UpnpIgd);
        QVERIFY2(f.history().contains("\tonline\t192.168.178.20\tupnp-igd\tprivate\n"),
                 f.history().constData());
        QTRY_VERIFY_WITH_TIMEOUT(
            TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))).contains("\n"), 10000);
        QCOMPARE(TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))),
                 QByteArray("192.168.178.20|online|upnp-igd|private\n"));
        f.own.set(LineState::Offline, {});
        status = f.poll();
        QCOMPARE(status.state, LineState::Offline);
        QCOMPARE(f.own.asked.size(), 2);
        // Nothing is known at the first poll; the second is handed the control URL from the first
        // answer.
        QVERIFY(f.own.asked.first().remembered.isEmpty());
        QCOMPARE(f.own.asked.last().remembered.controlUrl, QByteArray("http://192.168.1.1:5000/ctl/IPConn"));
    }

    // Source=auto: the page while it answers, the router where it does not.
    void autoTakesTheRouterWhereThePageFails()
    {
        Fixture f("auto");
        f.page->setFailure();
        f.own.set(LineState::Online, "81.14.207.63");
        const MonitorStatus status = f.poll(true);
        QCOMPARE(status.state, LineState::Online);
        QCOMPARE(status.address, QByteArray("81.14.207.63"));
        QCOMPARE(status.source, StatusSource::UpnpIgd);
        QCOMPARE(f.page->fetches, 1);

        // The page answers again: it decides.
        f.page->setPage(testing::wholeStatusPage(true, "81.14.207.63"));
        // The router still gives the same address as the page, so there is no second address to
        // name.
        const MonitorStatus again = f.poll();
        QCOMPARE(again.source, StatusSource::Page);
        QVERIFY(again.otherAddress.isEmpty());
    }

    // Both answer with different addresses: status names both, the hook
    // waits; once they agree it runs for the address.
    void autoHoldsTheHookWhileSourcesDisagree()
    {
        Fixture f("auto");
        f.page->setPage(testing::wholeStatusPage(true, "81.14.207.63"));
        f.own.set(LineState::Online, "81.14.208.10");
        const MonitorStatus status = f.poll(true);
        QCOMPARE(status.address, QByteArray("81.14.207.63"));
        QCOMPARE(status.source, StatusSource::Page);
        QCOMPARE(status.otherAddress, QByteArray("81.14.208.10"));
        QCOMPARE(status.otherSource, StatusSource::UpnpIgd);
        {
            const ScopedLangCountry english(1);
            QCOMPARE(sourcesDisagree(status),
                     QStringLiteral("The status page gives 81.14.207.63; the router's "
                                    "own answer (UPnP-IGD) gives 81.14.208.10."));
        }
        // A hook that stays away gives no event to wait for, hence a fixed pause.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("hook.out"))));
        // The history has the page's change all the same.
        QVERIFY(f.history().contains("\tonline\t81.14.207.63\tpage\tpublic\n"));

        // The page's address has not changed since the first poll, yet the hook must run now: its
        // run was held back, not dropped.
        f.own.set(LineState::Online, "81.14.207.63");
        const MonitorStatus agreed = f.poll();
        QVERIFY(agreed.otherAddress.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))).contains("\n"), 10000);
        QCOMPARE(TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.out"))),
                 QByteArray("81.14.207.63|online|page|public\n"));
    }

    void unknownSourceWordIsSaid()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   "[Monitor]\r\nSource=router\r\n");
        IniDocument profile;
        profile = IniProfile(kProfileName).load();
        const MonitorSettings settings = readMonitorSettings(profile);
        // An unknown word falls back to Auto and leaves one problem, which quotes the entry as the
        // user wrote it.
        QCOMPARE(settings.source, MonitorSource::Auto);
        QCOMPARE(settings.problems.size(), 1);
        QVERIFY(settings.problems.first().contains(QStringLiteral("Source=router")));
    }
};

// The moc include after it is needed because the Q_OBJECT class is declared in a source file, not
// in a header.
KORVELIN_TEST_MAIN(MonitorSourcesTest)
#include "tst_monitor_sources.moc"
