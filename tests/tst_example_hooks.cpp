// The example hooks shipped under share/korvelin/hooks, run as the monitor
// runs them (their own words, then address, state, previous address,
// previous state; class and source in the environment): the dyndns2 one
// against an update server on 127.0.0.1, the nsupdate one with a stand-in
// nsupdate that records what it was given. Each acts only for an online
// line with a public address, and refuses a secret that others may read.
#include "support/local_http_server.h"
#include "support/test_main.h"

#include <QProcess>
#include <QTemporaryDir>

using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

namespace {

QString hookPath(const char *name)
{
    // With the variable unset the path starts at /share, the program is normally not found there,
    // and runHook() hands back its default exit code.
    return qEnvironmentVariable("KORVELIN_SOURCE_DIR") + QStringLiteral("/share/korvelin/hooks/")
        + QString::fromLatin1(name);
}

// The -1 stands for a hook that could not be started or did not end in time. No test expects a
// negative code, so such a run fails the exit code check.
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Ran runHook(const QString &program, const QStringList &arguments, const QByteArray &addressClass,
            const QString &path = {})
{
    QProcess process;
    // The new environment replaces the inherited one as a whole, so it starts as a copy and keeps
    // what the hook needs to find its tools.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TGWATCH_ADDRESS_CLASS"), QString::fromLatin1(addressClass));
    environment.insert(QStringLiteral("TGWATCH_SOURCE"), QStringLiteral("upnp-igd"));
    // The given directory goes in front, so a program there is found before an installed one of
    // the same name, while the shell's usual tools still come from the rest of PATH.
    if (!path.isEmpty())
        environment.insert(QStringLiteral("PATH"),
                           path + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ran ran;
    // Also false when the program could not be started. After a timeout, the second wait lets the
    // killed process end before QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    ran.exitCode = process.exitCode();
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

} // namespace

class ExampleHooksTest : public QObject {
    Q_OBJECT

private slots:
    void dyndns2_data()
    {
        // Rows must stream their values in this order and with these exact types. A bare string
        // literal would go in as a QString and not match a QByteArray column.
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<int>("mode"); // octal
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("addressClass");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("sent");

        // The quote and the backslash in the password would change if the hook let a shell or a
        // configuration syntax interpret them; the header check in dyndns2() would notice.
        QTest::newRow("public address, secret 600")
            << QByteArray("me:Pw-77\"x\\y") << 0600 << QByteArray("online") << QByteArray("public")
            << QByteArray("good 81.14.207.63") << 0 << true;
        QTest::newRow("unchanged at the service")
            << QByteArray("me:pw") << 0600 << QByteArray("online") << QByteArray("public")
            << QByteArray("nochg 81.14.207.63") << 0 << true;
        // The refusal is only in the body: the server answers 200 in every row, so exit code 1 has
        // to come from reading the text.
        QTest::newRow("service refuses") << QByteArray("me:pw") << 0600 << QByteArray("online")
                                         << QByteArray("public") << QByteArray("badauth") << 1 << true;
        QTest::newRow("secret readable by the group")
            << QByteArray("me:pw") << 0640 << QByteArray("online") << QByteArray("public")
            << QByteArray("good") << 1 << false;
        QTest::newRow("secret readable by all") << QByteArray("me:pw") << 0644 << QByteArray("online")
                                                << QByteArray("public") << QByteArray("good") << 1 << false;
        // An address that is not public is no error: nothing is sent, yet the hook exits with 0.
        QTest::newRow("shared address") << QByteArray("me:pw") << 0600 << QByteArray("online")
                                        << QByteArray("shared") << QByteArray("good") << 0 << false;
        QTest::newRow("private address") << QByteArray("me:pw") << 0600 << QByteArray("online")
                                         << QByteArray("private") << QByteArray("good") << 0 << false;
        QTest::newRow("offline") << QByteArray("me:pw") << 0600 << QByteArray("offline") << QByteArray("none")
                                 << QByteArray("good") << 0 << false;
    }

    void dyndns2()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(int, mode);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, addressClass);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        LocalHttpServer server;
        server.setHandler([answer](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", answer, {"Content-Type: text/plain"});
        });
        const QString secret = dir.filePath(QStringLiteral("ddns.secret"));
        // The stored line ends in a newline that is not part of the credentials; the header
        // expected below is built without it.
        TestEnvironment::writeFile(secret, credentials + '\n');
        // chmod reads its argument as octal, so the number is printed in base 8: 0640 becomes
        // "640", where decimal would give "416".
        QVERIFY(QProcess::execute(QStringLiteral("chmod"), {QString::number(mode, 8), secret}) == 0);
        // Offline passes an empty argument instead of leaving it out, so the state and the
        // previous values keep their positions.
        const QString address = state == "online" ? QStringLiteral("81.14.207.63") : QString();
        const Ran ran =
            runHook(hookPath("ddns-dyndns2"),
                    {QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/nic/update"),
                     QStringLiteral("home.example.net"), secret, address, QString::fromLatin1(state),
                     QStringLiteral("81.14.200.1"), QStringLiteral("online")},
                    addressClass);
        QVERIFY2(ran.exitCode == exitCode, (ran.out + ran.err).constData());
        const QList<LocalHttpServer::Request> requests = server.requests();
        // Exactly one request: a repeated update would fail here too.
        QCOMPARE(requests.size(), sent ? 1 : 0);
        // The secret never reaches the hook's output.
        QVERIFY(!(ran.out + ran.err).contains(credentials.mid(credentials.indexOf(':') + 1)));
        if (!sent) {
            // Only a refused secret must be explained on stderr. The unsent rows with mode 0600
            // stop because of the address or the state.
            if (mode != 0600)
                QVERIFY2(ran.err.contains("refusing"), ran.err.constData());
            return;
        }
        QCOMPARE(requests.first().target,
                 QByteArray("/nic/update?hostname=home.example.net&myip=81.14.207.63"));
        // The closing line break pins the end of the token: "me:pw" gives "bWU6cHc=", while an
        // encoded trailing newline would give "bWU6cHcK" and not match.
        QVERIFY2(requests.first().raw.contains("Authorization: Basic " + credentials.toBase64() + "\r\n"),
                 requests.first().raw.constData());
    }

    void dyndns2WantsItsArguments()
    {
        // Only address and state are given, without the hook's own words. Exit code 2 tells wrong
        // usage from the 1 of a refusal or a failed update.
        const Ran ran = runHook(hookPath("ddns-dyndns2"),
                                {QStringLiteral("81.14.207.63"), QStringLiteral("online")}, "public");
        QCOMPARE(ran.exitCode, 2);
        QVERIFY(ran.err.contains("usage"));
    }

    void nsupdate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("addressClass");
        QTest::addColumn<bool>("sent");
        QTest::newRow("key 600, public") << 0600 << QByteArray("public") << true;
        QTest::newRow("key 640") << 0640 << QByteArray("public") << false;
        QTest::newRow("key 600, shared") << 0600 << QByteArray("shared") << false;
    }

    void nsupdate()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, addressClass);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        // A stand-in for nsupdate: what it was given, arguments and input.
        const QString record = dir.filePath(QStringLiteral("nsupdate.record"));
        // The file must have this very name, because the hook finds it through the PATH that
        // runHook() extends with this directory.
        const QString standIn = dir.filePath(QStringLiteral("nsupdate"));
        // The first line of the record holds the arguments joined by blanks; standard input
        // follows unchanged.
        TestEnvironment::writeFile(standIn,
                                   "#!/bin/sh\necho \"$*\" > '" + QFile::encodeName(record) + "'\ncat >> '"
                                       + QFile::encodeName(record) + "'\n");
        // Without the execute permission the PATH search would pass over the file and could reach
        // an installed nsupdate.
        QVERIFY(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("755"), standIn}) == 0);
        const QString key = dir.filePath(QStringLiteral("home.key"));
        TestEnvironment::writeFile(key,
                                   "key \"home.example.net\" {\n\talgorithm hmac-sha256;\n"
                                   "\tsecret \"aGVsbG8tdGhpcy1pcy1hLXRlc3Qta2V5LTEyMzQ1Ng==\";\n};\n");
        QVERIFY(QProcess::execute(QStringLiteral("chmod"), {QString::number(mode, 8), key}) == 0);
        const Ran ran =
            runHook(hookPath("ddns-nsupdate"),
                    {QStringLiteral("ns1.example.net"), QStringLiteral("home.example.net"),
                     QStringLiteral("300"), key, QStringLiteral("81.14.207.63"), QStringLiteral("online"),
                     QStringLiteral("81.14.200.1"), QStringLiteral("online")},
                    addressClass, dir.path());
        QCOMPARE(QFile::exists(record), sent);
        if (!sent) {
            // With mode 0600 the row stopped at the shared address, which counts as success; with
            // 0640 the key was refused.
            QCOMPARE(ran.exitCode, mode == 0600 ? 0 : 1);
            return;
        }
        QCOMPARE(ran.exitCode, 0);
        // The whole text is compared, so order counts: the delete comes before the add, which
        // replaces the old A record, and both precede the one send. The 300 is the hook's third
        // argument.
        QCOMPARE(TestEnvironment::readFile(record),
                 "-t 30 -k " + QFile::encodeName(key)
                     + "\nserver ns1.example.net\nupdate delete home.example.net A\n"
                       "update add home.example.net 300 A 81.14.207.63\nsend\n");
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file;
// Qt Test finds the private slots through its meta-object.
KORVELIN_TEST_MAIN(ExampleHooksTest)
#include "tst_example_hooks.moc"
