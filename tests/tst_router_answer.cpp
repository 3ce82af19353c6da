// The router's own answer through a gateway on 127.0.0.1 whose every byte
// the UPnP library parses: each state the gateway can report, each class
// of address it can give, and the answers that go wrong (a SOAP fault, a
// description without WAN service, an address that is no address, an
// answer that never comes or is huge, a remembered gateway that is gone),
// each a clear state within the bound and without a crash.
#include "support/fake_igd.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/address_class.h"
#include "monitor/router_answer.h"
#include "monitor/router_protocol_library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::FakeIgd;

// Runs askRouter against small HTTP servers on the loopback address and checks the state, address,
// failure text and elapsed time it returns. A FakeIgd is told which answer to give, then direct()
// turns it into options that lead straight to its description, so no search of the network takes
// part. DribblingDevice stands in for a device that keeps sending without an end. The tests use
// real sockets and real waiting time, so the limits they check include room for a slow machine.
// Failure texts depend on the language set at the time of the ask.
Q_DECLARE_METATYPE(korvelin::monitor::LineState)
Q_DECLARE_METATYPE(korvelin::monitor::AddressClass)

namespace {

RouterAnswerOptions direct(const FakeIgd &igd)
{
    RouterAnswerOptions options;
    // With the description's address given, no discovery has to run, and a real router on the test
    // machine's network cannot answer in place of the fake one.
    options.descriptionUrl = igd.descriptionUrl();
    // NAT-PMP is off so that a failed UPnP ask is not followed by a second wait for the other
    // protocol.
    options.natPmp = false;
    options.answerMs = 2000;
    return options;
}

// The most one ask may take with `options`, with room for a loaded machine.
qint64 bound(const RouterAnswerOptions &options)
{
    // Discovery counts only when no description address is given. For direct() this makes 0 + 2000
    // + 0 + 1500 = 3500 ms.
    return (options.descriptionUrl.isEmpty() ? options.discoveryMs : 0) + options.answerMs
        + (options.natPmp ? options.natPmpMs : 0) + 1500;
}

// A device whose description never ends: a byte every 100 ms, without a
// length, so no receive ever waits long enough to time out.
class DribblingDevice {
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns, even if the thread has not yet run.
    DribblingDevice()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port stays 0 from the zeroed struct, which lets the system pick a free one;
        // getsockname below reads back which it was. Tests running side by side therefore do not
        // collide.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because the thread uses the listener at once. It serves a single
        // connection and then ends.
        m_thread = std::thread([this]() {
            // Waiting with a limit keeps the join in the destructor from hanging when no client
            // ever connects: after 10 s the thread returns by itself.
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 10000) <= 0)
                return;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // The request is read and ignored; any path gets the same answer.
            char request[4096];
            (void)::read(connection, request, sizeof request);
            // With neither a length nor chunks, the body ends only when the connection closes. The
            // root element is opened and never closed, so what has arrived is at no point a
            // complete description.
            const QByteArray head =
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"
                "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">";
            ::send(connection, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            // Ends in two ways: the destructor sets the flag, noticed after at most about 100 ms,
            // or the client hangs up and send fails. MSG_NOSIGNAL makes that failure a return
            // value; otherwise SIGPIPE would end the whole test program.
            while (!m_stop && ::send(connection, " ", 1, MSG_NOSIGNAL) == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(connection);
        });
    }
    // The order matters: the flag ends the loop, the join waits for the thread, and only then is
    // the listener closed, since the thread may still be polling it.
    ~DribblingDevice()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    QByteArray descriptionUrl() const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + "/rootDesc.xml";
    }

private:
    int m_listener = -1;
    // In host byte order, ready to be printed into the URL.
    quint16 m_port = 0;
    // Atomic because the test's thread sets it while the server thread reads it.
    std::atomic<bool> m_stop{false};
    // Must be joined before it is destroyed, or std::thread ends the program.
    std::thread m_thread;
};

} // namespace

class RouterAnswerTest : public QObject {
    Q_OBJECT

private slots:
    // The first two columns are what the gateway says, the other three what is made of it. The
    // reported address can differ from the one given: it may be rewritten, or left out when the
    // line is not up.
    void reportsWhatTheGatewaySays_data()
    {
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<LineState>("state");
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<AddressClass>("addressClass");

        QTest::newRow("connected, public")
            << QByteArray("Connected") << QByteArray("81.14.207.63") << LineState::Online
            << QByteArray("81.14.207.63") << AddressClass::Public;
        QTest::newRow("connected, shared")
            << QByteArray("Connected") << QByteArray("100.72.14.9") << LineState::Online
            << QByteArray("100.72.14.9") << AddressClass::Shared;
        QTest::newRow("connected, private")
            << QByteArray("Connected") << QByteArray("192.168.178.20") << LineState::Online
            << QByteArray("192.168.178.20") << AddressClass::Private;
        // The parts are decimal in spite of the zeros. Read as octal, "014" would become 12 and
        // "081" would be no number at all.
        QTest::newRow("connected, zeros in front")
            << QByteArray("Connected") << QByteArray("081.014.207.063") << LineState::Online
            << QByteArray("81.14.207.63") << AddressClass::Public;
        // An empty address is taken as not told, and the line still counts as online. The test
        // then expects a failure text, because the address is missing.
        QTest::newRow("connected, no address told")
            << QByteArray("Connected") << QByteArray() << LineState::Online << QByteArray()
            << AddressClass::None;
        QTest::newRow("disconnected") << QByteArray("Disconnected") << QByteArray() << LineState::Offline
                                      << QByteArray() << AddressClass::None;
        // The gateway still gives its old address while it hangs up. The line already counts as
        // offline, and the address is not passed on.
        QTest::newRow("pending disconnect") << QByteArray("PendingDisconnect") << QByteArray("81.14.207.63")
                                            << LineState::Offline << QByteArray() << AddressClass::None;
        QTest::newRow("connecting") << QByteArray("Connecting") << QByteArray() << LineState::Dialing
                                    << QByteArray() << AddressClass::None;
        QTest::newRow("unconfigured") << QByteArray("Unconfigured") << QByteArray() << LineState::Unknown
                                      << QByteArray() << AddressClass::None;
        // Text that is no address makes the state unknown even though the gateway says it is
        // connected, unlike the empty answer above.
        QTest::newRow("address is a word") << QByteArray("Connected") << QByteArray("unknown")
                                           << LineState::Unknown << QByteArray() << AddressClass::None;
        // A number parser would accept the sign, so this row checks that a part consists of digits
        // alone.
        QTest::newRow("address with a sign") << QByteArray("Connected") << QByteArray("-1.2.3.4")
                                             << LineState::Unknown << QByteArray() << AddressClass::None;
        // The last part, 263, is over 255. Cut down to a byte it would turn into 7 and look like a
        // good address.
        QTest::newRow("address part too large") << QByteArray("Connected") << QByteArray("81.14.207.263")
                                                << LineState::Unknown << QByteArray() << AddressClass::None;
    }

    void reportsWhatTheGatewaySays()
    {
        QFETCH(QByteArray, connection);
        QFETCH(QByteArray, address);
        QFETCH(LineState, state);
        QFETCH(QByteArray, reported);
        QFETCH(AddressClass, addressClass);
        FakeIgd igd;
        igd.set(FakeIgd::Answer::Normal, connection, address);
        const RouterAnswer answer = askRouter(direct(igd));
        // Holds for all rows, also those with an unknown state: reached says that a gateway
        // answered, not that the answer was of use.
        QVERIFY(answer.reached);
        QCOMPARE(answer.protocol, RouterProtocol::UpnpIgd);
        QCOMPARE(answer.state, state);
        QCOMPARE(answer.address, reported);
        // An empty address has the class None, so the rows without an address go through the same
        // comparison.
        QCOMPARE(classifyAddress(answer.address), addressClass);
        // Only a connected gateway with an address needs no words.
        QCOMPARE(answer.failure.isEmpty(), state == LineState::Online && !reported.isEmpty());
        // The gateway is remembered with the control address its description gave.
        QVERIFY(answer.igd.controlUrl.endsWith("/ctl/IPConn"));
        QCOMPARE(answer.igd.serviceType, QByteArray("urn:schemas-upnp-org:service:WANIPConnection:1"));
    }

    void saysWhatWentWrong_data()
    {
        // The answer kind travels as an int, because only LineState and AddressClass are declared
        // as metatypes above; the test casts it back.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<LineState>("state");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");

        // The gateway did answer, so it counts as reached and only the line's state is unknown. In
        // the two rows below no usable gateway was found at all.
        QTest::newRow("SOAP fault") << int(FakeIgd::Answer::SoapFault) << true << LineState::Unknown
                                    << QStringLiteral("with an error (UPnP error 501)")
                                    << QStringLiteral("mit einem Fehler (UPnP-Fehler 501)");
        QTest::newRow("no WAN service")
            << int(FakeIgd::Answer::NoWanService) << false << LineState::RouterUnreachable
            << QStringLiteral("none describes an internet connection")
            << QStringLiteral("keines beschreibt eine Internetverbindung");
        // The wait named in the text is 2.5 s while direct() sets answerMs to 2000, so look at
        // this row when that value changes. The number has a decimal point in the German text as
        // well.
        QTest::newRow("never answers")
            << int(FakeIgd::Answer::NeverAnswers) << false << LineState::RouterUnreachable
            << QStringLiteral("did not answer within 2.5 s")
            << QStringLiteral("nicht innerhalb von 2.5 s geantwortet");
    }

    void saysWhatWentWrong()
    {
        QFETCH(int, answer);
        QFETCH(bool, reached);
        QFETCH(LineState, state);
        QFETCH(QString, english);
        QFETCH(QString, german);
        FakeIgd igd;
        // The gateway is given a good address on purpose: the check for an empty one below then
        // shows that nothing of it gets into a failed answer.
        igd.set(FakeIgd::Answer(answer), "Connected", "81.14.207.63");
        // The router is asked anew in each language, because the failure text is made during the
        // ask. The row that never answers therefore waits out its time twice.
        for (const int country : {1, 49}) {
            const ScopedLangCountry language(country);
            RouterAnswerOptions options = direct(igd);
            QElapsedTimer clock;
            clock.start();
            const RouterAnswer result = askRouter(options);
            QVERIFY2(clock.elapsed() < bound(options), qPrintable(QString::number(clock.elapsed())));
            // Printing the state and the failure text tells more than a bare true or false when
            // this fails.
            QVERIFY2(
                result.reached == reached,
                qPrintable(QString::fromLatin1(stateWord(result.state)) + QLatin1Char(' ') + result.failure));
            QCOMPARE(result.state, state);
            QVERIFY(result.address.isEmpty());
            QVERIFY(!result.failure.isEmpty());
            const QString expected = country == 1 ? english : german;
            QVERIFY2(result.failure.contains(expected), qPrintable(result.failure));
        }
    }

    void endlessDescriptionIsCutAtTheDeadline()
    {
        // Fixes the language, since the message is compared with an English text below.
        const ScopedLangCountry english(1);
        DribblingDevice device;
        RouterAnswerOptions options;
        options.descriptionUrl = device.descriptionUrl();
        options.natPmp = false;
        options.answerMs = 2000;
        QElapsedTimer clock;
        clock.start();
        const RouterAnswer answer = askRouter(options);
        QVERIFY2(clock.elapsed() < bound(options), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answer.state, LineState::RouterUnreachable);
        // A different message from that of a device that stays silent: bytes kept arriving, so a
        // limit on each single receive would not have ended this, only one on the whole answer
        // does.
        QVERIFY2(answer.failure.contains(QStringLiteral("did not finish its answer")),
                 qPrintable(answer.failure));
    }

    void hugeDescriptionIsBounded()
    {
        // 100 MB of blanks inside the description: the library reads it
        // within the time bound and the child's memory bound, or gives up;
        // either way the answer is one of two clear states.
        FakeIgd igd;
        igd.set(FakeIgd::Answer::HugeDescription, "Connected", "81.14.207.63");
        const RouterAnswerOptions options = direct(igd);
        QElapsedTimer clock;
        clock.start();
        const RouterAnswer answer = askRouter(options);
        QVERIFY2(clock.elapsed() < bound(options), qPrintable(QString::number(clock.elapsed())));
        // When the library manages to read the whole description, the address has to be the right
        // one; a half-read answer must not count as online.
        if (answer.state == LineState::Online)
            QCOMPARE(answer.address, QByteArray("81.14.207.63"));
        else
            QVERIFY2(answer.state == LineState::RouterUnreachable && !answer.failure.isEmpty(),
                     qPrintable(answer.failure));
    }

    void rediscoversARememberedGatewayThatIsGone()
    {
        FakeIgd igd;
        igd.set(FakeIgd::Answer::Normal, "Connected", "81.14.207.63");
        RouterAnswerOptions options = direct(igd);
        // The gateway's control address from last time no longer answers
        // (the router got a new address on the LAN, another port).
        options.remembered = {"http://127.0.0.1:9/rootDesc.xml", "http://127.0.0.1:9/ctl/IPConn",
                              "urn:schemas-upnp-org:service:WANIPConnection:1"};
        // The remembered control address fails first, then the description address from direct()
        // leads to the running gateway.
        const RouterAnswer answer = askRouter(options);
        QCOMPARE(answer.state, LineState::Online);
        QCOMPARE(answer.address, QByteArray("81.14.207.63"));
        // The answer carries the new control address and not the dead one from the options, so a
        // caller who keeps it asks the right place next time.
        QVERIFY(answer.igd.controlUrl.startsWith("http://" + igd.server().hostAndPort().toLatin1()));

        // The remembered gateway is asked without its description.
        const qsizetype before = igd.server().requests().size();
        // The description address is now the dead one, so the ask can succeed only through the
        // remembered control address.
        options.descriptionUrl = "http://127.0.0.1:9/rootDesc.xml";
        options.remembered = answer.igd;
        const RouterAnswer again = askRouter(options);
        QCOMPARE(again.state, LineState::Online);
        // The list also holds the first ask, which did fetch the description; that is why the loop
        // starts at the count taken before the second ask.
        const QList<korvelin::testing::LocalHttpServer::Request> requests = igd.server().requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            QCOMPARE(requests.at(i).target, QByteArray("/ctl/IPConn"));
    }

    // The child that asked is gone after every ask, also one killed at its
    // deadline.
    void noChildLeft()
    {
        FakeIgd igd;
        igd.set(FakeIgd::Answer::NeverAnswers);
        // The two asks end their child in different ways, first by the deadline and then by a
        // normal answer. Their results are checked elsewhere and dropped here.
        askRouter(direct(igd));
        igd.set(FakeIgd::Answer::Normal, "Connected", "81.14.207.63");
        askRouter(direct(igd));
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            // A process may end between the listing and the open; it is passed over.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // Field 4, after the command in parentheses, is the parent.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            // What is left after the parenthesis starts with the state, so index 1 is the parent:
            // "12 (a b) S 7 ..." becomes "S 7 ...". A child that has ended but was not waited for
            // is still listed in /proc, so it fails this check too.
            QVERIFY2(fields.value(1) != self, text.constData());
        }
    }

    // The protocol libraries are loaded when the router is first asked; one
    // that is missing is said in the user's language, with its name, at
    // once, and the next ask with the library present works.
    void missingLibraryIsSaid_data()
    {
        QTest::addColumn<bool>("upnpMissing");
        QTest::newRow("UPnP library") << true;
        QTest::newRow("NAT-PMP library") << false;
    }

    void missingLibraryIsSaid()
    {
        QFETCH(bool, upnpMissing);
        FakeIgd igd;
        igd.set(FakeIgd::Answer::Normal, "Connected", "81.14.207.63");
        {
            QString present;
            // Shows that both libraries can be loaded on this machine, so that the failures below
            // come from the changed names.
            QVERIFY(routerProtocolLibrary(&present));
            // Only the library under test gets a name that no file has. The change lasts to the
            // end of this block, which is why the last ask stands outside it.
            const ScopedRouterLibraryNames missing(upnpMissing ? "libkorvelin-no-such-upnp.so.0" : nullptr,
                                                   upnpMissing ? nullptr : "libkorvelin-no-such-natpmp.so.0");
            for (int country : {1, 49}) {
                ScopedLangCountry language(country);
                QElapsedTimer clock;
                clock.start();
                // direct() turns NAT-PMP off, yet its missing library also stops the ask: the
                // libraries are needed together, whichever protocol is used.
                const RouterAnswer answer = askRouter(direct(igd));
                // Half of the 2000 ms allowed for an answer, so a missing library cannot have been
                // found out by waiting for the deadline.
                QVERIFY(clock.elapsed() < 1000);
                QVERIFY(!answer.reached);
                QCOMPARE(answer.state, LineState::RouterUnreachable);
                QVERIFY2(answer.failure.contains(upnpMissing ? u"libkorvelin-no-such-upnp.so.0"_s
                                                             : u"libkorvelin-no-such-natpmp.so.0"_s),
                         qPrintable(answer.failure));
                QVERIFY2(answer.failure.startsWith(country == 1 ? u"The router cannot be asked"_s
                                                                : u"Der Router kann nicht gefragt werden"_s),
                         qPrintable(answer.failure));
            }
        }
        // The names are back, and the earlier failures must not have been remembered as final.
        const RouterAnswer again = askRouter(direct(igd));
        QCOMPARE(again.state, LineState::Online);
        QCOMPARE(again.address, QByteArray("81.14.207.63"));
    }

    void natPmpWaitIsBoundedByUs()
    {
        // Nothing answers NAT-PMP on 127.0.0.1: the library alone would
        // retry for minutes.
        RouterAnswerOptions options;
        // With UPnP off, NAT-PMP is the only protocol left and its own limit decides how long the
        // ask takes.
        options.upnp = false;
        options.natPmpGateway = "127.0.0.1";
        options.natPmpMs = 1000;
        QElapsedTimer clock;
        clock.start();
        const RouterAnswer answer = askRouter(options);
        // 1000 ms for NAT-PMP plus the 1500 ms of room that bound() uses. bound() itself would add
        // discovery and answer time here, although UPnP is not asked, and so be too generous.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!answer.reached);
        QCOMPARE(answer.state, LineState::RouterUnreachable);
        QVERIFY(!answer.failure.isEmpty());
    }
};

KORVELIN_TEST_MAIN(RouterAnswerTest)
#include "tst_router_answer.moc"
