// How large the monitor's own files grow: the engine, with a router of its
// own that changes state or address on every poll, and a hook that prints
// 100 KB a run, is driven through N changes (10,000 unless given); the
// largest size each file reached is printed, and how many processes the
// hooks left behind. A figure, not a timing: run by hand.
//
//   ./build-bench/bench/monitor_files_growth [changes] [directory]
#include "monitor/history.h"
#include "monitor/hook_runner.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "platform/registry.h"

#include "support/status_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;

namespace {

// Stands in for the network: pages are made in memory from the poll count, so no router is
// contacted.
class FlappingRouter : public RouterTransport {
public:
    FetchResult fetch(const FetchRequest &) override
    {
        // Keeps the count and the page made from it together should two fetches overlap.
        QMutexLocker lock(&m_mutex);
        ++m_polls;
        // Offline and online by turns, a new address each time online.
        const bool online = m_polls % 2 == 0;
        const QByteArray address = "198.51." + QByteArray::number((m_polls / 500) % 250) + '.'
            + QByteArray::number(m_polls % 250 + 1);
        return {true, 200, testing::wholeStatusPage(online, address), "HTTP/1.1 200 OK"};
    }
    TelnetResult telnet(const TelnetRequest &) override { return {false, {}}; }

private:
    QMutex m_mutex;
    qint64 m_polls = 0;
};

qint64 sizeOf(const QString &path)
{
    // A missing file has size 0, so a rotated file counts as 0 until it first exists.
    return QFileInfo(path).size();
}

QByteArray tailOf(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file shorter than the wanted tail is read from its start.
    file.seek(std::max<qint64>(0, file.size() - bytes));
    return file.readAll();
}

// Finds the hooks by the marked environment they inherit, not by their parent, so one that has
// outlived its parent is still counted. Processes whose environment cannot be read are passed
// over.
int processesMarked(const QByteArray &mark)
{
    int count = 0;
    const QByteArray needle = "FILES_GROWTH_MARK=" + mark;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // Skips entries of /proc that are not processes, and this program itself.
        if (!numeric || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(needle))
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0, and then no change is driven at all.
    const int changes = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/growth-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/growth-XXXXXX"));
    const QString dir = scratch.path();
    // The profile and the store in the scratch directory, never the user's.
    qputenv("WINDIR", QFile::encodeName(dir));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // Set before any hook starts, so that each inherits it. The fresh UUID keeps hooks of another
    // run out of the count.
    qputenv("FILES_GROWTH_MARK", mark);

    const QString hook = dir + QStringLiteral("/hook.sh");
    {
        QFile script(hook);
        script.open(QIODevice::WriteOnly);
        // head cuts the output at 100,000 bytes, usually in mid-line; the bare echo ends that line
        // so that "done" starts a new one. The main loop waits for this last line.
        script.write(
            "#!/bin/sh\nyes \"updated $1 ($2), was $3 ($4)\" | head -c 100000\necho\necho \"done $1 $2\"\n");
    }
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile profile(dir + QStringLiteral("/Tgwatch.ini"));
    profile.open(QIODevice::WriteOnly);
    profile.write(testing::kStatusPageDefinition
                  + "[Monitor]\r\nInterval=3600\r\nNotify=0\r\nHook=" + QFile::encodeName(hook) + "\r\n");
    // Closing puts the buffered text on disk before the engine is made.
    profile.close();
    TrellgateKey::writeString(kLanIpValue, QStringLiteral("admin:Bench-pw@127.0.0.1"), true);

    MonitorEngine::Options options;
    options.transport = std::make_shared<FlappingRouter>();
    options.notifier = [](const QString &, const QString &) {};
    options.historyPath = dir + QStringLiteral("/history.log");
    options.hookLogPath = dir + QStringLiteral("/hook.log");
    options.statusPath = dir + QStringLiteral("/status");
    auto engine = std::make_unique<MonitorEngine>(options);

    qint64 largestHookLog = 0;
    qint64 largestHookLogPrevious = 0;
    qint64 largestHistory = 0;
    qint64 largestHistoryPrevious = 0;
    int messages = 0;
    QObject::connect(engine.get(), &MonitorEngine::message, [&messages](const QString &) { ++messages; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < changes; ++i) {
        bool polled = false;
        // Connected before pollNow, so a signal sent during the call is not missed. The lambda
        // refers to this round's flag and is therefore disconnected before the flag goes out of
        // scope.
        const auto connection =
            QObject::connect(engine.get(), &MonitorEngine::polled, [&polled]() { polled = true; });
        engine->pollNow();
        while (!polled)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
        // Every change runs the hook: wait for its run to end.
        const QByteArray done =
            "done " + engine->status().address + ' ' + stateWord(engine->status().state) + '\n';
        // The tail is enough to hold the last line and spares reading the whole log each time. A
        // log that cannot be opened gives an empty tail, so the wait goes on.
        while (!tailOf(options.hookLogPath, 200).endsWith(done))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sizes are taken once per change, after the hook's last line is in the log.
        largestHookLog = std::max(largestHookLog, sizeOf(options.hookLogPath));
        largestHookLogPrevious =
            std::max(largestHookLogPrevious, sizeOf(options.hookLogPath + QStringLiteral(".1")));
        largestHistory = std::max(largestHistory, sizeOf(options.historyPath));
        largestHistoryPrevious =
            std::max(largestHistoryPrevious, sizeOf(previousHistoryPath(options.historyPath)));
        // Progress goes to stderr, which leaves only the figures on stdout.
        if ((i + 1) % 1000 == 0)
            std::fprintf(stderr, "%d changes, %.0f s\n", i + 1, double(clock.elapsed()) / 1000);
    }
    // Counted on both sides of the engine's destruction, so the second figure shows the hooks that
    // outlive it.
    const int runningBeforeEnd = processesMarked(mark);
    engine.reset();
    const int leftAfterEnd = processesMarked(mark);

    std::printf("changes: %d (every one ran the hook, 100 KB of output each)\n", changes);
    std::printf("largest hook.log: %lld bytes, hook.log.1: %lld bytes (cap %lld each)\n", largestHookLog,
                largestHookLogPrevious, qint64(HookRunner::kLogBytes));
    std::printf("largest history.log: %lld bytes, history.log.1: %lld bytes (rotation at %lld)\n",
                largestHistory, largestHistoryPrevious, qint64(kHistoryRotateBytes));
    std::printf("history lines kept: %lld\n",
                qint64(readHistory(options.historyPath, QDateTime::fromSecsSinceEpoch(0)).size()));
    // The scratch directory lasts until main returns, so its files can still be listed here.
    // Subdirectories are left out.
    std::printf("files in the directory: %s\n",
                qPrintable(QDir(dir).entryList(QDir::Files).join(QLatin1Char(' '))));
    std::printf("monitor messages: %d\n", messages);
    std::printf("hook processes running between changes: %d; left after the monitor ended: %d\n",
                runningBeforeEnd, leftAfterEnd);
    std::printf("time: %.1f s\n", double(clock.elapsed()) / 1000);
    return 0;
}
