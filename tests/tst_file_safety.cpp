// No user's file is lost or mixed when a write is killed or its sync fails,
// a replaced file keeps its owner, a writable file in a directory that is
// not is rewritten in place, and the registry store stays in the format
// that QSettings (and the monitor) read, readable by its owner only.
//
// The faults come from outside the program: the write runs in a child (this
// test program again, with "--child"), under strace to inject a failed
// fdatasync or a kill at the rename, under setpriv to run as another user.
#include "support/file_checks.h"
#include "support/small_file_system.h"
#include "support/test_main.h"

#include "app/activation.h"
#include "catalogue/catalogue.h"
#include "catalogue/provisioning.h"
#include "monitor/killed_writes.h"
#include "monitor/router_access_settings.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/undo_copy.h"
#include "resources/raw_data.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

constexpr uid_t kNobody = 65534;

// --- The child ---------------------------------------------------------------

// What the child does: one write, through the same services the program
// uses. Exit 0 when it succeeded, 1 with the error's text on stderr when it
// raised one.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    try {
        if (args.value(0) == QLatin1String("ini") && args.size() == 5) {
            IniProfile(args[1]).writeString(QFile::encodeName(args[2]), QFile::encodeName(args[3]),
                                            QFile::encodeName(args[4]));
        } else if (args.value(0) == QLatin1String("registry") && args.size() == 3) {
            TrellgateKey::writeString(args[1], args[2], true);
        } else if (args.value(0) == QLatin1String("read") && args.size() == 2) {
            // What a reader of the INI service sees, on stdout.
            const QByteArray bytes = IniProfile(args[1]).load().bytes();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        } else if (args.value(0) == QLatin1String("provision") && args.size() == 2) {
            // A start after a version change, the user answering Yes.
            const ScopedProgramDirectory program(qEnvironmentVariable("KORVELIN_PROGRAM_DIR"));
            ScriptedDialogs dialogs;
            dialogs.answer(DialogButton::Yes);
            installDialogs(dialogs);
            catalogue::provision(args[1]);
            if (dialogs.shown().size() != 1) {
                std::fprintf(stderr, "%s\n", qPrintable(dialogs.shownTexts().join(QLatin1Char('\n'))));
                return 1;
            }
        } else if (args.value(0) == QLatin1String("tidy") && args.size() == 1) {
            // A start of the program: what killed writes left is tidied.
            const ScopedProgramDirectory program(qEnvironmentVariable("KORVELIN_PROGRAM_DIR"));
            monitor::tidyAfterKilledWrites({catalogue::path()});
        } else if (args.value(0) == QLatin1String("settings") && args.size() == 7) {
            // What the settings window and `tgwatch setup` store.
            monitor::RouterAccessSettings settings;
            settings.address = args[1];
            settings.user = args[2];
            settings.password = args[3];
            settings.intervalSeconds = args[4].toInt();
            settings.hook = args[5];
            settings.notify = args[6] == QLatin1String("1");
            monitor::writeRouterAccessSettings(settings);
        } else if (args.value(0) == QLatin1String("activate") && args.size() == 3) {
            const ScopedProgramDirectory program(qEnvironmentVariable("KORVELIN_PROGRAM_DIR"));
            activateEntry(args[1].toInt(), QFile::encodeName(args[2]));
        } else {
            std::fputs("usage: --child ini PATH SECTION KEY VALUE | registry NAME VALUE | "
                       "activate INDEX CAPTION | read PATH | provision VERSION | tidy | "
                       "settings ADDRESS USER PASSWORD INTERVAL HOOK NOTIFY\n",
                       stderr);
            return 2;
        }
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

struct ChildRun {
    bool killed = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the child in the environment's directories, behind a command that
// starts it (strace, setpriv).
ChildRun runChildUnder(const TestEnvironment &env, const QStringList &wrapper, const QStringList &childArgs,
                       const QString &stateDir = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!stateDir.isEmpty())
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateDir);
    environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
    environment.insert(QStringLiteral("KORVELIN_PROGRAM_DIR"), env.programDir());
    // A sanitizer build's leak check cannot run under ptrace (strace) and
    // ends the child with an error of its own: the child checks no leaks.
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizerOptions + (sanitizerOptions.isEmpty() ? QString() : QStringLiteral(":"))
                           + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    const QStringList command =
        wrapper + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--child")} + childArgs;
    process.start(command.first(), command.mid(1));
    ChildRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    if (process.exitStatus() == QProcess::CrashExit)
        run.killed = true;
    else
        run.exitCode = process.exitCode();
    // strace reports a child killed by a signal as its own exit by that
    // signal: 128 + 9.
    if (run.exitCode == 128 + SIGKILL)
        run.killed = true;
    return run;
}

QStringList straceInjecting(const QString &fault)
{
    return {QStringLiteral("strace"),
            QStringLiteral("-f"),
            QStringLiteral("-qq"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null"),
            QStringLiteral("-e"),
            QStringLiteral("inject=%1").arg(fault)};
}

bool haveStrace()
{
    return !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
}

// --- Files ---------------------------------------------------------------------

struct stat statOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// Makes every directory from the temporary root down traversable for
// another user (QTemporaryDir makes them the owner's only).
void openForOthers(const QString &directory)
{
    QString path = directory;
    while (path.startsWith(QDir::tempPath() + QLatin1Char('/'))) {
        ::chmod(QFile::encodeName(path).constData(), 0755);
        path = QFileInfo(path).path();
    }
}

// A state directory (for undo copies) that the other user owns; empty when
// it cannot be made.
QString stateDirectoryOfNobody(const TestEnvironment &env)
{
    const QString state = env.configDir() + QStringLiteral("/../state-of-nobody");
    if (!QDir().mkpath(state))
        return QString();
    openForOthers(state);
    return ::chown(QFile::encodeName(state).constData(), kNobody, kNobody) == 0 ? state : QString();
}

const QByteArray kProfile = "[Monitor]\r\nX=1\r\n"
                            "[Trellgate]\r\nBrand=Alt\r\nStatusSite=alt.htm\r\nHint=alt\r\n"
                            "[Direct]\r\nNoRouter=1\r\nExclude=192\r\n";

const QByteArray kCatalogue = "[Neu]\r\nBrand=Neu\r\nDomain=neu.example\r\nHint=neu\r\n"
                              "StatusSite=neu.htm\r\nBeforeIP=<b>\r\nAfterIP=<\r\n"
                              "NotOnlineCheck=aus\r\nIsOnlineCheck=an\r\nDHCPFixed=1\r\n";

// What the old profile becomes when "Neu" is activated.
const QByteArray kActivated = "[Monitor]\r\nX=1\r\n"
                              "[Trellgate]\r\nBrand=Neu\r\nStatusSite=neu.htm\r\nHint=neu\r\n"
                              "Domain=neu.example\r\nBeforeIP=<b>\r\nAfterIP=<\r\n"
                              "NotOnlineCheck=aus\r\nIsOnlineCheck=an\r\nDHCPFixed=1\r\n";

const QByteArray kStore = "[General]\nKorvelin=3.0.0.2\nLanIP=admin:geheim@192.168.2.1\n";

// The router access as the settings store it, before and after: the
// profile's [Monitor] keys first, then "LanIP".
const QByteArray kSettingsAfter = "[Monitor]\r\nX=1\r\nInterval=30\r\nNotify=0\r\n"
                                  "[Trellgate]\r\nBrand=Alt\r\nStatusSite=alt.htm\r\nHint=alt\r\n"
                                  "[Direct]\r\nNoRouter=1\r\nExclude=192\r\n";
const QStringList kSettingsArgs{QStringLiteral("settings"), QStringLiteral("192.168.2.1"),
                                QStringLiteral("admin"),    QStringLiteral("anders"),
                                QStringLiteral("30"),       QString(),
                                QStringLiteral("0")};

// The file one row writes, prepared with old contents, and the child's
// arguments that write new ones.
struct Writer {
    QString path;
    QByteArray before;
    QStringList childArgs;
};

Writer prepareWriter(const TestEnvironment &env, const QString &which)
{
    if (which == QLatin1String("INI service")) {
        const QString path = env.windowsFile(QStringLiteral("TgWatch.ini"));
        TestEnvironment::writeFile(path, kProfile);
        return {path,
                kProfile,
                {QStringLiteral("ini"), path, QStringLiteral("Trellgate"), QStringLiteral("Brand"),
                 QStringLiteral("Neu")}};
    }
    if (which == QLatin1String("registry store")) {
        const QString path = env.registryFile();
        QDir().mkpath(QFileInfo(path).path());
        TestEnvironment::writeFile(path, kStore);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        return {path,
                kStore,
                {QStringLiteral("registry"), QStringLiteral("LanIP"),
                 QStringLiteral("admin:anders@192.168.2.1")}};
    }
    if (which == QLatin1String("router access settings")) {
        const QString path = env.windowsFile(QStringLiteral("Tgwatch.ini"));
        TestEnvironment::writeFile(path, kProfile);
        QDir().mkpath(QFileInfo(env.registryFile()).path());
        TestEnvironment::writeFile(env.registryFile(), kStore);
        ::chmod(QFile::encodeName(env.registryFile()).constData(), 0600);
        return {path, kProfile, kSettingsArgs};
    }
    // Activation: the registry flag, then the profile.
    const QString path = env.windowsFile(QStringLiteral("Tgwatch.ini"));
    TestEnvironment::writeFile(path, kProfile);
    TestEnvironment::writeFile(env.programFile(QStringLiteral("Routers.ini")), kCatalogue);
    TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
    return {path, kProfile, {QStringLiteral("activate"), QStringLiteral("2"), QStringLiteral("Neu")}};
}

} // namespace

class FileSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // --- A failed sync is a failed write ------------------------------------

    void failedSyncIsAFailedWrite_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("message");
        QTest::newRow("INI service") << QStringLiteral(
            "INI service") << QStringLiteral("nach %1 kann nicht geschrieben werden: Ein-/Ausgabefehler");
        QTest::newRow("registry store")
            << QStringLiteral("registry store") << QStringLiteral("Konnte Daten für 'LanIP' nicht setzen");
        QTest::newRow("activation") << QStringLiteral("activation")
                                    << QStringLiteral("Konnte Daten für 'Version' nicht setzen");
        // The profile fails first: "LanIP" is not written either.
        QTest::newRow("router access settings")
            << QStringLiteral("router access settings")
            << QStringLiteral("nach Tgwatch.ini kann nicht geschrieben werden: Ein-/Ausgabefehler");
    }

    void failedSyncIsAFailedWrite()
    {
        QFETCH(QString, writer);
        QFETCH(QString, message);
        if (!haveStrace())
            QSKIP("needs strace");
        TestEnvironment env;
        const Writer w = prepareWriter(env, writer);
        const QStringList entries = entriesOf(QFileInfo(w.path).path());

        const ChildRun run =
            runChildUnder(env, straceInjecting(QStringLiteral("fdatasync:error=EIO")), w.childArgs);
        QVERIFY2(!run.killed, run.errors.constData());
        QCOMPARE(run.exitCode, 1);
        if (message.contains(QLatin1String("%1")))
            message = message.arg(w.path);
        QCOMPARE(QString::fromUtf8(run.errors.trimmed()), message);
        QCOMPARE(TestEnvironment::readFile(w.path), w.before);
        QCOMPARE(entriesOf(QFileInfo(w.path).path()), entries);
        if (writer == QLatin1String("router access settings"))
            QCOMPARE(TestEnvironment::readFile(env.registryFile()), kStore);
    }

    // --- A kill between the sibling and the rename --------------------------

    void killedWriteLeavesARecognisableSiblingThatTheNextWriteRemoves_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        QTest::newRow("INI service, owner only") << QStringLiteral("INI service") << 0600;
        QTest::newRow("INI service, readable by all") << QStringLiteral("INI service") << 0644;
        QTest::newRow("registry store") << QStringLiteral("registry store") << 0600;
    }

    void killedWriteLeavesARecognisableSiblingThatTheNextWriteRemoves()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        if (!haveStrace())
            QSKIP("needs strace");
        TestEnvironment env;
        const Writer w = prepareWriter(env, writer);
        ::chmod(QFile::encodeName(w.path).constData(), mode_t(mode));
        const QString directory = QFileInfo(w.path).path();
        const QString name = QFileInfo(w.path).fileName();

        const ChildRun run =
            runChildUnder(env, straceInjecting(QStringLiteral("rename:signal=KILL")), w.childArgs);
        QVERIFY2(run.killed, run.errors.constData());
        QCOMPARE(TestEnvironment::readFile(w.path), w.before);
        QStringList left = entriesOf(directory);
        left.removeOne(name);
        QCOMPARE(left.size(), 1);
        QVERIFY2(isWriteSiblingOf(left.first(), name), qPrintable(left.first()));
        if ((mode & 077) == 0)
            QCOMPARE(modeOf(QDir(directory).filePath(left.first())) & 077, mode_t(0));

        // The next write of the file, by another process, clears it away.
        if (writer == QLatin1String("registry store"))
            TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), true);
        else
            IniProfile(w.path).writeString("Trellgate", "Brand", "Neu");
        QCOMPARE(entriesOf(directory), QStringList{name});
    }

    void activationUnderKillLeavesTheOldDefinitionOrTheNew()
    {
        if (!haveStrace())
            QSKIP("needs strace");
        // Killed at its first, second, ... rename: the registry flag, then
        // each write of the profile the activation makes.
        for (int when = 1; when <= 12; ++when) {
            TestEnvironment env;
            const Writer w = prepareWriter(env, QStringLiteral("activation"));
            const ChildRun run = runChildUnder(
                env, straceInjecting(QStringLiteral("rename:signal=KILL:when=%1").arg(when)), w.childArgs);
            const QByteArray profile = TestEnvironment::readFile(w.path);
            QVERIFY2(
                profile == kProfile || profile == kActivated,
                qPrintable(
                    QStringLiteral("killed at rename %1:\n%2").arg(when).arg(QString::fromLatin1(profile))));
            if (!run.killed) {
                QCOMPARE(run.exitCode, 0);
                QCOMPARE(profile, kActivated);
                return;
            }
        }
        QFAIL("the activation was never let finish");
    }

    // Killed at each rename of a settings save: each file is whole, old or
    // new, "LanIP" never new beside an old profile (the profile goes
    // first), and the next start leaves no sibling behind.
    void routerAccessSettingsUnderKillLeaveEachFileOldOrNew()
    {
        if (!haveStrace())
            QSKIP("needs strace");
        const QString oldLanIp = QStringLiteral("admin:geheim@192.168.2.1");
        const QString newLanIp = QStringLiteral("admin:anders@192.168.2.1");
        for (int when = 1; when <= 6; ++when) {
            TestEnvironment env;
            const Writer w = prepareWriter(env, QStringLiteral("router access settings"));
            const ChildRun run = runChildUnder(
                env, straceInjecting(QStringLiteral("rename:signal=KILL:when=%1").arg(when)), w.childArgs);
            const QString where = QStringLiteral("killed at rename %1").arg(when);
            const QByteArray profile = TestEnvironment::readFile(w.path);
            const std::optional<QString> lanIp = TrellgateKey::readString(QStringLiteral("LanIP"));
            QVERIFY2(profile == kProfile || profile == kSettingsAfter, qPrintable(where));
            QVERIFY2(lanIp == oldLanIp || lanIp == newLanIp, qPrintable(where));
            QVERIFY2(profile == kSettingsAfter || lanIp == oldLanIp, qPrintable(where));
            QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), QStringLiteral("3.0.0.2"));
            QCOMPARE(runChildUnder(env, {}, {QStringLiteral("tidy")}).exitCode, 0);
            QVERIFY2(entriesOf(env.windowsDir()) == QStringList{QStringLiteral("Tgwatch.ini")},
                     qPrintable(where));
            QVERIFY2(entriesOf(QFileInfo(env.registryFile()).path())
                         == QStringList{QFileInfo(env.registryFile()).fileName()},
                     qPrintable(where));
            if (!run.killed) {
                QVERIFY2(run.exitCode == 0, run.errors.constData());
                QCOMPARE(profile, kSettingsAfter);
                QCOMPARE(lanIp, newLanIp);
                QVERIFY(when > 2);
                return;
            }
        }
        QFAIL("the save was never let finish");
    }

    // --- What a killed write leaves is gone at the next start ---------------

    void nextStartRemovesWhatAKilledWriteLeft_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("INI service") << QStringLiteral("INI service");
        QTest::newRow("registry store") << QStringLiteral("registry store");
        QTest::newRow("catalogue replacement") << QStringLiteral("catalogue replacement");
    }

    void nextStartRemovesWhatAKilledWriteLeft()
    {
        QFETCH(QString, writer);
        if (!haveStrace())
            QSKIP("needs strace");
        TestEnvironment env;
        Writer w;
        if (writer == QLatin1String("catalogue replacement")) {
            TestEnvironment::writeFile(catalogue::path(), kCatalogue);
            TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("2.1.0.0"), true);
            w = {catalogue::path(), kCatalogue, {QStringLiteral("provision"), QStringLiteral("3.0.0.2")}};
        } else {
            w = prepareWriter(env, writer);
        }
        const QString directory = QFileInfo(w.path).path();
        const QString name = QFileInfo(w.path).fileName();

        const ChildRun run =
            runChildUnder(env, straceInjecting(QStringLiteral("rename:signal=KILL")), w.childArgs);
        QVERIFY2(run.killed, run.errors.constData());
        QCOMPARE(entriesOf(directory).size(), 2); // the file and a sibling that may hold a secret

        // The next start of either program, not only the next write of the
        // same file, clears it away.
        const ChildRun start = runChildUnder(env, {}, {QStringLiteral("tidy")});
        QCOMPARE(start.exitCode, 0);
        QCOMPARE(entriesOf(directory), QStringList{name});
        QCOMPARE(TestEnvironment::readFile(w.path), w.before);
    }

    // --- Catalogue replacement under kill -9 ----------------------------------

    // Killed at each step of the start that replaces the catalogue after a
    // version change: there is always a whole catalogue, the old one or the
    // default, never none and never a mix.
    void catalogueReplacementUnderKillKeepsAWholeCatalogue()
    {
        if (!haveStrace())
            QSKIP("needs strace");
        const QByteArray fresh = resources::rawData(QStringLiteral("INIFILE"));
        for (const QString &step :
             {QStringLiteral("openat"), QStringLiteral("pwrite64"), QStringLiteral("fdatasync"),
              QStringLiteral("rename"), QStringLiteral("fsync"), QStringLiteral("unlink")}) {
            for (int when = 1;; ++when) {
                QVERIFY2(when < 400, qPrintable(step));
                TestEnvironment env;
                TestEnvironment::writeFile(catalogue::path(), kCatalogue);
                TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("2.1.0.0"), true);
                const ChildRun run = runChildUnder(
                    env, straceInjecting(QStringLiteral("%1:signal=KILL:when=%2").arg(step).arg(when)),
                    {QStringLiteral("provision"), QStringLiteral("3.0.0.2")});
                const QByteArray catalogue = TestEnvironment::readFile(catalogue::path());
                const QString where = QStringLiteral("killed at %1 %2").arg(step).arg(when);
                QVERIFY2(catalogue == kCatalogue || catalogue == fresh, qPrintable(where));
                QCOMPARE(runChildUnder(env, {}, {QStringLiteral("tidy")}).exitCode, 0);
                QVERIFY2(entriesOf(env.programDir()) == QStringList{catalogue::kFileName}, qPrintable(where));
                if (!run.killed) {
                    QVERIFY2(run.exitCode == 0, run.errors.constData());
                    QCOMPARE(catalogue, fresh);
                    break;
                }
            }
        }
    }

    // --- Owner and group ----------------------------------------------------

    void replacedFileKeepsItsOwnerAndGroup_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("INI service") << QStringLiteral("INI service");
        QTest::newRow("registry store") << QStringLiteral("registry store");
    }

    void replacedFileKeepsItsOwnerAndGroup()
    {
        QFETCH(QString, writer);
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        TestEnvironment env;
        const Writer w = prepareWriter(env, writer);
        QCOMPARE(::chown(QFile::encodeName(w.path).constData(), kNobody, kNobody), 0);
        const mode_t mode = modeOf(w.path);

        if (writer == QLatin1String("registry store"))
            TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), true);
        else
            IniProfile(w.path).writeString("Trellgate", "Brand", "Neu");
        QVERIFY(TestEnvironment::readFile(w.path) != w.before);
        QCOMPARE(statOf(w.path).st_uid, kNobody);
        QCOMPARE(statOf(w.path).st_gid, gid_t(kNobody));
        QCOMPARE(modeOf(w.path), mode);
    }

    // --- A writable file in a directory that is not -------------------------

    void writableFileInADirectoryThatIsNotIsRewrittenInPlace_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<bool>("written");
        QTest::newRow("room enough") << false << true;
        // Room for the longer file is asked for before the first byte
        // changes: the old file stays whole.
        QTest::newRow("full disk") << true << false;
    }

    void writableFileInADirectoryThatIsNotIsRewrittenInPlace()
    {
        QFETCH(bool, fullDisk);
        QFETCH(bool, written);
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        TestEnvironment env;
        // A directory of root's, a profile of the user's own.
        openForOthers(env.windowsDir());
        SmallFileSystem fileSystem;
        if (fullDisk && !fileSystem.mountOver(env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        const QString path = env.windowsFile(QStringLiteral("TgWatch.ini"));
        TestEnvironment::writeFile(path, kProfile);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        if (fullDisk)
            fileSystem.fill(0);
        const ino_t inode = statOf(path).st_ino;
        const QStringList entries = entriesOf(env.windowsDir());

        // The undo copy goes into the user's own state directory.
        const QString state = stateDirectoryOfNobody(env);
        QVERIFY(!state.isEmpty());

        // Longer than the page the old file has.
        const QString hint = QString(5000, QLatin1Char('h'));
        const ChildRun run = runChildUnder(
            env,
            {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups")},
            {QStringLiteral("ini"), path, QStringLiteral("Trellgate"), QStringLiteral("Hint"), hint}, state);
        QVERIFY2(!run.killed, run.errors.constData());
        QCOMPARE(run.exitCode, written ? 0 : 1);
        const QByteArray expected =
            written ? QByteArray(kProfile).replace("Hint=alt", "Hint=" + hint.toLatin1()) : kProfile;
        QCOMPARE(TestEnvironment::readFile(path), expected);
        QCOMPARE(statOf(path).st_ino, inode);
        QCOMPARE(statOf(path).st_uid, kNobody);
        QCOMPARE(entriesOf(env.windowsDir()), entries);
    }

    // Every step of a rewrite in place killed in turn (the profile's
    // directory takes no new file): whoever reads the profile next sees it
    // all old or all new, never new bytes followed by an old tail, and no
    // undo copy stays behind.
    void inPlaceRewriteUnderKillReadsAllOldOrAllNew_data()
    {
        QTest::addColumn<QByteArray>("oldHint");
        QTest::addColumn<QByteArray>("newHint");
        QTest::newRow("grows") << QByteArray("alt") << QByteArray(5000, 'h');
        QTest::newRow("shrinks") << QByteArray(5000, 'a') << QByteArray("neu");
    }

    void inPlaceRewriteUnderKillReadsAllOldOrAllNew()
    {
        QFETCH(QByteArray, oldHint);
        QFETCH(QByteArray, newHint);
        if (!haveStrace())
            QSKIP("needs strace");
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        const QByteArray before = QByteArray(kProfile).replace("Hint=alt", "Hint=" + oldHint);
        const QByteArray after = QByteArray(kProfile).replace("Hint=alt", "Hint=" + newHint);
        const QStringList asNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                   QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        for (const QString &step :
             {QStringLiteral("pwrite64"), QStringLiteral("fallocate"), QStringLiteral("ftruncate"),
              QStringLiteral("fdatasync"), QStringLiteral("link"), QStringLiteral("unlink"),
              QStringLiteral("fsync"), QStringLiteral("utimensat")}) {
            for (int when = 1;; ++when) {
                QVERIFY2(when < 100, qPrintable(step));
                TestEnvironment env;
                // A directory of root's, a profile and a state directory
                // of the user's own.
                openForOthers(env.windowsDir());
                const QString path = env.windowsFile(QStringLiteral("TgWatch.ini"));
                TestEnvironment::writeFile(path, before);
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
                const QString state = stateDirectoryOfNobody(env);
                QVERIFY(!state.isEmpty());

                const ChildRun run = runChildUnder(
                    env,
                    straceInjecting(QStringLiteral("%1:signal=KILL:when=%2").arg(step).arg(when)) + asNobody,
                    {QStringLiteral("ini"), path, QStringLiteral("Trellgate"), QStringLiteral("Hint"),
                     QString::fromLatin1(newHint)},
                    state);
                const QString where = QStringLiteral("killed at %1 %2").arg(step).arg(when);
                const ChildRun reader = runChildUnder(env, asNobody, {QStringLiteral("read"), path}, state);
                QVERIFY2(reader.exitCode == 0, reader.errors.constData());
                QVERIFY2(reader.output == before || reader.output == after, qPrintable(where));
                // The reader put the file itself right, not only its view.
                QCOMPARE(TestEnvironment::readFile(path), reader.output);
                QCOMPARE(runChildUnder(env, asNobody, {QStringLiteral("tidy")}, state).exitCode, 0);
                QVERIFY2(entriesOf(state + QStringLiteral("/Orvane/undo")).isEmpty(), qPrintable(where));
                QCOMPARE(entriesOf(env.windowsDir()), QStringList{QStringLiteral("TgWatch.ini")});
                if (!run.killed) {
                    QVERIFY2(run.exitCode == 0, run.errors.constData());
                    QCOMPARE(reader.output, after);
                    break;
                }
            }
        }
    }

    // The undo copy on a nearly full file system: where it does not fit,
    // the profile is not touched and the user reads why; nothing half-made
    // stays in either place.
    void inPlaceUndoCopyOnANearlyFullFileSystem_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::addColumn<bool>("written");
        // The old profile needs two pages in its undo copy.
        QTest::newRow("0 free") << 0 << false;
        QTest::newRow("1 free") << 1 << false;
        QTest::newRow("2 free") << 2 << true;
    }

    void inPlaceUndoCopyOnANearlyFullFileSystem()
    {
        QFETCH(int, freePages);
        QFETCH(bool, written);
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        TestEnvironment env;
        openForOthers(env.windowsDir());
        const QByteArray before = QByteArray(kProfile).replace("Hint=alt", "Hint=" + QByteArray(5000, 'a'));
        const QString path = env.windowsFile(QStringLiteral("TgWatch.ini"));
        TestEnvironment::writeFile(path, before);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        const QString state = stateDirectoryOfNobody(env);
        QVERIFY(!state.isEmpty());
        SmallFileSystem fileSystem;
        if (!fileSystem.mountOver(state, "0777"))
            QSKIP("mounting a small file system needs the right to mount");
        fileSystem.fill(freePages);
        const QStringList stateEntries = entriesOf(state);

        const ChildRun run =
            runChildUnder(env,
                          {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")},
                          {QStringLiteral("ini"), path, QStringLiteral("Trellgate"), QStringLiteral("Hint"),
                           QStringLiteral("neu")},
                          state);
        QVERIFY2(!run.killed, run.errors.constData());
        QCOMPARE(run.exitCode, written ? 0 : 1);
        if (!written)
            QCOMPARE(QString::fromUtf8(run.errors.trimmed()),
                     QStringLiteral("nach %1 kann nicht geschrieben werden: Datenträger voll").arg(path));
        QCOMPARE(TestEnvironment::readFile(path),
                 written ? QByteArray(kProfile).replace("Hint=alt", "Hint=neu") : before);
        QCOMPARE(entriesOf(env.windowsDir()), QStringList{QStringLiteral("TgWatch.ini")});
        QStringList left = entriesOf(state);
        left.removeAll(QStringLiteral("Orvane"));
        QCOMPARE(left, stateEntries);
        QVERIFY(entriesOf(state + QStringLiteral("/Orvane/undo")).isEmpty());
    }

    // Where no undo copy can be kept, the profile is not rewritten at all.
    void inPlaceRewriteWithoutRoomForItsUndoCopyIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        TestEnvironment env;
        openForOthers(env.windowsDir());
        const QString path = env.windowsFile(QStringLiteral("TgWatch.ini"));
        TestEnvironment::writeFile(path, kProfile);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        // A state directory that the user may not write.
        const QString state = env.configDir() + QStringLiteral("/../state-of-root");
        QVERIFY(QDir().mkpath(state));
        openForOthers(state);
        const ChildRun run =
            runChildUnder(env,
                          {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")},
                          {QStringLiteral("ini"), path, QStringLiteral("Trellgate"), QStringLiteral("Hint"),
                           QStringLiteral("neu")},
                          state);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.errors.trimmed()),
                 QStringLiteral("nach %1 kann nicht geschrieben werden: Zugriff verweigert").arg(path));
        QCOMPARE(TestEnvironment::readFile(path), kProfile);
    }

    // --- The registry store -------------------------------------------------

    void registryStoreStaysReadableByQSettings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("router address") << QStringLiteral("192.168.2.1");
        QTest::newRow("user and password") << QStringLiteral("%20:geheim@192.168.2.1");
        QTest::newRow("empty") << QString();
        QTest::newRow("list and comment marks") << QStringLiteral("a,b;c=d #e");
        QTest::newRow("blanks at both ends") << QStringLiteral("  pw  ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\\b\" 'c' \\x41 \\");
        QTest::newRow("leading @") << QStringLiteral("@ByteArray(x)");
        QTest::newRow("leading @@") << QStringLiteral("@@x");
        QTest::newRow("umlauts and euro") << QStringLiteral("Pässwört€");
        QTest::newRow("control characters before hex digits") << QString(QStringLiteral("\x01"
                                                                                        "1f\t\r\n"
                                                                                        "a")
                                                                         + QChar(0) + QStringLiteral("7"));
        QTest::newRow("outside the basic plane") << QString::fromUtf8("pw\xF0\x9F\x94\x91"
                                                                      "end");
        QTest::newRow("brackets") << QStringLiteral("[General]");
    }

    void registryStoreStaysReadableByQSettings()
    {
        QFETCH(QString, value);
        TestEnvironment env;
        // A store that QSettings wrote, with values of other types and a
        // group: they all stay as they were.
        {
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"));
            raw.setValue(QStringLiteral("Count"), 7);
            raw.setValue(QStringLiteral("Raw"), QByteArray("\x01\x02", 2));
            raw.setValue(QStringLiteral("Monitor/Window"), QStringLiteral("10,20"));
        }
        TrellgateKey::writeString(QStringLiteral("LanIP"), value, false);
        TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);

        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), value);
        const QSettings fresh(env.registryFile(), QSettings::IniFormat);
        QCOMPARE(fresh.status(), QSettings::NoError);
        QCOMPARE(fresh.value(QStringLiteral("LanIP")), QVariant(value));
        QCOMPARE(fresh.value(QStringLiteral("Version")), QVariant(QStringLiteral("NewSelection")));
        QCOMPARE(fresh.value(QStringLiteral("Korvelin")), QVariant(QStringLiteral("3.0.0.2")));
        QCOMPARE(fresh.value(QStringLiteral("Count")).toInt(), 7);
        QCOMPARE(fresh.value(QStringLiteral("Raw")), QVariant(QByteArray("\x01\x02", 2)));
        QCOMPARE(fresh.value(QStringLiteral("Monitor/Window")), QVariant(QStringLiteral("10,20")));

        // Written again with the same length, at once: still seen.
        const QString other = QString(value.size(), QLatin1Char('x'));
        TrellgateKey::writeString(QStringLiteral("LanIP"), other, false);
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), other);
    }

    void registryStoreIsTheOwnersOnly()
    {
        TestEnvironment env;
        const QString path = env.registryFile();
        const QString directory = QFileInfo(path).path();
        QDir(directory).removeRecursively();

        // It holds the router's password.
        TrellgateKey::writeString(QStringLiteral("LanIP"), QStringLiteral("a:pw@192.168.2.1"), true);
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(directory), mode_t(0700));

        // A store made readable by others before is made the owner's again.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);
        QCOMPARE(modeOf(path), mode_t(0600));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    korvelin::testing::prepareTestProcess();
    QApplication app(argc, argv);
    korvelin::testing::initTestApplication();
    FileSafetyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_safety.moc"
