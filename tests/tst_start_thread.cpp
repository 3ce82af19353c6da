// The font warm-up runs on a thread of its own from before the application
// object exists. Qt takes the first thread that makes a Qt object for its
// main thread: were the warm-up to make one first, Qt would judge the
// windows' thread a worker. Started many times over with a catalogue of
// 10 MB, the program never says so (and stops at once if it ever did).
#include "support/test_main.h"

#include "catalogue/catalogue.h"
#include "platform/registry.h"
#include "platform/version_info.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace korvelin;
using korvelin::testing::TestEnvironment;

namespace {

QByteArray largeCatalogue(qsizetype atLeast)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < atLeast; ++i) {
        bytes += "[Router " + QByteArray::number(i) + " FW 1." + QByteArray::number(i % 97)
            + "]\r\nBrand=Router\r\nDomain=www.router.example\r\nStatusSite=status.htm\r\n"
              "BeforeIP=<td>WAN IP-Adresse:</td><td>\r\nAfterIP=<\r\nNotOnlineCheck=nicht verbunden\r\n"
              "IsOnlineCheck=verbunden\r\nxDSLConnect=cgi-bin/dial?RC=@&A=H&M=0&T=2000\r\n"
              "xDSLDisconnect=cgi-bin/dial?RC=@&A=H&M=1\r\nDHCPFixed=1\r\n";
    }
    return bytes;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kStarts = 40; // each start is several times slower there
#else
constexpr int kStarts = 200;
#endif

} // namespace

class StartThreadTest : public QObject {
    Q_OBJECT

private slots:
    void applicationObjectIsMadeOnTheMainThread()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || ::geteuid() != 0)
            QSKIP("needs unshare and root: a monitor of this user elsewhere would stop the start with a box");
        TestEnvironment env;
        // The program reads its catalogue next to itself.
        const QString program = env.programFile(QStringLiteral("korvelin"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tests/start_once"),
                            program));
        TestEnvironment::writeFile(catalogue::path(), largeCatalogue(10 * 1024 * 1024));
        const FileVersion version = *fileVersionOf(program);
        TrellgateKey::writeString(
            QStringLiteral("Korvelin"),
            QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]),
            true);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());

        // Two at a time, as many as the machine has cores for.
        int started = 0;
        int finished = 0;
        while (finished < kStarts) {
            QList<QProcess *> running;
            for (int i = 0; i < 2 && started < kStarts; ++i, ++started) {
                auto *process = new QProcess(this);
                process->setProcessEnvironment(environment);
                process->setProgram(unshare);
                // A PID namespace of its own: it sees no monitor running.
                process->setArguments({QStringLiteral("--pid"), QStringLiteral("--fork"),
                                       QStringLiteral("--mount-proc"), program});
                process->start();
                running.append(process);
            }
            for (QProcess *process : std::as_const(running)) {
                QVERIFY(process->waitForFinished(60000));
                const QByteArray errors = process->readAllStandardError();
                QVERIFY2(!errors.contains("main() thread"), errors.constData());
                QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                         errors.constData());
                delete process;
                ++finished;
            }
        }
    }
};

KORVELIN_TEST_MAIN(StartThreadTest)
#include "tst_start_thread.moc"
