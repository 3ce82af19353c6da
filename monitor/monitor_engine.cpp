#include "monitor/monitor_engine.h"

#include "lang/lang.h"
#include "monitor/history.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_files.h"
#include "monitor/router_command.h"
#include "monitor/status_file.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// A hook that keeps failing must not pile up runs behind it.
constexpr qsizetype kMaxQueuedHooks = 16;
// The status file is written on every change and at least this often.
constexpr qint64 kStatusRefreshMs = 60 * 1000;

// Starts `work` on a thread of its own and calls `done` on the receiver's
// thread when it has ended.
template <typename Work, typename Done>
QThread *runOnWorker(QObject *receiver, Work work, Done done)
{
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, receiver, std::move(done));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

void createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

MonitorEngine::MonitorEngine(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.historyPath.isEmpty())
        m_options.historyPath = historyPath();
    if (m_options.hookLogPath.isEmpty())
        m_options.hookLogPath = hookLogPath();
    if (m_options.statusPath.isEmpty())
        m_options.statusPath = statusPath();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MonitorEngine::pollNow);
    m_profileSettle = new QTimer(this);
    m_profileSettle->setSingleShot(true);
    m_profileSettle->setInterval(300);
    connect(m_profileSettle, &QTimer::timeout, this, &MonitorEngine::pollNow);
}

MonitorEngine::~MonitorEngine()
{
    // Worker threads hold only what they were given (the transport by
    // shared pointer), and their results go to this object: wait for them.
    for (const QPointer<QThread> &thread : std::as_const(m_workers)) {
        if (thread)
            thread->wait();
    }
}

QString MonitorEngine::takenUpMark()
{
    return QStringLiteral("SelectionTakenUp");
}

void MonitorEngine::start()
{
    const QString profilePath = IniProfile(kProfileName).path();
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // The profile is replaced by a rename on every write: the directory
        // sees that, the file itself only until the first one.
        m_watcher->addPath(QFileInfo(profilePath).absolutePath());
        if (QFileInfo::exists(profilePath))
            m_watcher->addPath(profilePath);
        const auto changed = [this, profilePath]() {
            if (QFileInfo::exists(profilePath) && !m_watcher->files().contains(profilePath))
                m_watcher->addPath(profilePath);
            m_profileSettle->start();
        };
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    }
    pollNow();
}

void MonitorEngine::stop()
{
    m_timer->stop();
    m_profileSettle->stop();
    delete m_watcher;
    m_watcher = nullptr;
}

void MonitorEngine::pollNow()
{
    if (m_polling)
        return;
    poll();
}

void MonitorEngine::poll()
{
    m_polling = true;
    // "Version" before the profile: Korvelin writes it first, so a selection
    // seen here is in the profile read below, or in the next poll's.
    try {
        if (TrellgateKey::readString(kVersionValue).value_or(QString()) == kNewSelection)
            m_takeUpPending = true;
    } catch (const PlatformError &error) {
        emit message(error.message());
    }

    IniDocument profile;
    try {
        profile = IniProfile(kProfileName).load();
    } catch (const PlatformError &error) {
        emit message(error.message());
    }
    m_settings = readMonitorSettings(profile);
    if (m_settings.problems != m_lastProblems) {
        m_lastProblems = m_settings.problems;
        for (const QString &problem : m_settings.problems)
            emit message(QStringLiteral("[Monitor] ") + problem);
    }
    const int intervalMs = m_settings.intervalSeconds * 1000;
    if (m_timer->interval() != intervalMs || !m_timer->isActive())
        m_timer->start(intervalMs);

    std::optional<QString> lanIp;
    try {
        lanIp = TrellgateKey::readString(kLanIpValue);
    } catch (const PlatformError &error) {
        emit message(error.message());
    }
    PollPlan plan = planPoll(profile, lanIp, m_settings, m_options.localAddresses);
    m_definition = plan.definition;
    if (plan.outcome || !plan.request) {
        finishPoll(plan.outcome.value_or(MonitorStatus()));
        return;
    }

    auto result = std::make_shared<FetchResult>();
    const std::shared_ptr<RouterTransport> transport = m_options.transport;
    const FetchRequest request = *plan.request;
    const RouterDefinition definition = *plan.definition;
    m_workers.append(runOnWorker(
        this, [transport, request, result]() { *result = transport->fetch(request); },
        [this, definition, result]() { finishPoll(judgeFetch(definition, *result)); }));
    m_workers.removeAll(nullptr);
}

void MonitorEngine::finishPoll(const MonitorStatus &result)
{
    m_polling = false;
    const MonitorStatus previous = m_status;
    MonitorStatus status = result;
    status.checked = QDateTime::currentDateTimeUtc();
    const bool change = !m_polled || !status.sameLine(previous);
    status.since = change ? status.checked : previous.since;
    m_status = status;
    m_polled = true;

    if (m_takeUpPending) {
        m_takeUpPending = false;
        try {
            TrellgateKey::writeString(kVersionValue, takenUpMark(), false);
            emit selectionTakenUp();
        } catch (const PlatformError &error) {
            emit message(error.message());
        }
    }
    if (change) {
        record(status, previous);
        writeStatusFile();
        emit changed(status, previous);
    } else if (previous.checked.msecsTo(status.checked) >= kStatusRefreshMs
               || QFileInfo(m_options.statusPath).lastModified().msecsTo(QDateTime::currentDateTime())
                   >= kStatusRefreshMs) {
        writeStatusFile();
    }
    emit polled(status);
}

void MonitorEngine::record(const MonitorStatus &status, const MonitorStatus &previous)
{
    if (!appendHistory(m_options.historyPath, {status.since, status.state, status.address}))
        emit message(LangText(QStringLiteral("The history %1 could not be written."),
                              QStringLiteral("Der Verlauf %1 konnte nicht geschrieben werden."))
                         .arg(m_options.historyPath));
    if (m_settings.notify) {
        QString body = stateText(status.state);
        if (!status.address.isEmpty())
            body += QLatin1Char(' ') + QString::fromLatin1(status.address);
        if (!status.reason.isEmpty())
            body += QLatin1Char('\n') + status.reason;
        notify(QStringLiteral("Trellgate - Monitor"), body);
    }
    runHook(status, previous);
}

void MonitorEngine::notify(const QString &title, const QString &body)
{
    if (m_options.notifier) {
        m_options.notifier(title, body);
        return;
    }
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    if (!program.isEmpty())
        QProcess::startDetached(program, {QStringLiteral("--app-name=tgwatch"), title, body});
}

void MonitorEngine::runHook(const MonitorStatus &status, const MonitorStatus &previous)
{
    if (m_settings.hook.isEmpty())
        return;
    // Arguments after the user's own: new address, new state, previous
    // address, previous state; an address is "" where there is none.
    QStringList command = m_settings.hook;
    command << QString::fromLatin1(status.address) << QString::fromLatin1(stateWord(status.state))
            << QString::fromLatin1(previous.address)
            << QString::fromLatin1(m_polled && previous.checked.isValid() ? stateWord(previous.state)
                                                                          : QByteArray("unknown"));
    if (m_hookQueue.size() >= kMaxQueuedHooks) {
        m_hookQueue.removeFirst();
        emit message(QStringLiteral("hook: too many changes waiting; the oldest is left out"));
    }
    m_hookQueue.append(command);
    startNextHook();
}

void MonitorEngine::startNextHook()
{
    if (m_hookRunning || m_hookQueue.isEmpty())
        return;
    const QStringList command = m_hookQueue.takeFirst();
    m_hookRunning = true;

    // The hook's output goes to a file of its own, never into the
    // monitor's output or log.
    createPrivateFile(m_options.hookLogPath);
    {
        QFile log(m_options.hookLogPath);
        if (log.open(QIODevice::Append))
            log.write("--- " + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + ' '
                      + QFile::encodeName(command.mid(command.size() - 4).join(QLatin1Char(' '))) + '\n');
    }
    auto *process = new QProcess(this);
    process->setProgram(command.first());
    process->setArguments(command.mid(1));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(m_options.hookLogPath, QIODevice::Append);
    process->setStandardErrorFile(m_options.hookLogPath, QIODevice::Append);
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    const int seconds = m_settings.hookTimeLimitSeconds;
    auto timedOut = std::make_shared<bool>(false);
    // The hook leads a process group of its own, so that a hook that
    // started programs of its own is ended with them.
    process->setChildProcessModifier([]() { ::setpgid(0, 0); });
    connect(limit, &QTimer::timeout, process, [process, timedOut]() {
        *timedOut = true;
        if (process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGKILL);
        process->kill();
    });
    const QString program = command.first();
    connect(process, &QProcess::finished, this,
            [this, process, timedOut, seconds, program](int exitCode, QProcess::ExitStatus exitStatus) {
                if (*timedOut)
                    emit message(QStringLiteral("hook %1: killed after %2 s").arg(program).arg(seconds));
                else if (exitStatus != QProcess::NormalExit)
                    emit message(QStringLiteral("hook %1: crashed").arg(program));
                else if (exitCode != 0)
                    emit message(QStringLiteral("hook %1: exit code %2").arg(program).arg(exitCode));
                process->deleteLater();
                m_hookRunning = false;
                startNextHook();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        emit message(QStringLiteral("hook %1: cannot be started (%2)").arg(program, process->errorString()));
        process->deleteLater();
        m_hookRunning = false;
        startNextHook();
    });
    process->start();
    limit->start(seconds * 1000);
}

void MonitorEngine::writeStatusFile()
{
    if (!writeStatus(m_options.statusPath, m_status))
        emit message(QStringLiteral("the status file %1 could not be written").arg(m_options.statusPath));
}

bool MonitorEngine::hasCommand(bool connect) const
{
    return m_definition && !m_definition->direct
        && commandFor(*m_definition, m_status.type, connect).kind != RouterCommand::Kind::None;
}

void MonitorEngine::runCommand(bool connect)
{
    if (m_commandRunning)
        return;
    if (!hasCommand(connect)) {
        emit commandFinished(connect, false,
                             LangText(QStringLiteral("The router definition has no such command."),
                                      QStringLiteral("Die Routerdefinition hat keinen solchen Befehl.")));
        return;
    }
    const RouterCommand command = commandFor(*m_definition, m_status.type, connect);
    std::optional<QString> lanIp;
    try {
        lanIp = TrellgateKey::readString(kLanIpValue);
    } catch (const PlatformError &) {
    }
    const LanAccess access = splitLanIp(lanIp.value_or(QString()));
    if (command.kind != RouterCommand::Kind::Url && !isUsableRouterAddress(access.address)) {
        emit commandFinished(connect, false,
                             LangText(QStringLiteral("The router address (\"LanIP\") is missing or not an address."),
                                      QStringLiteral("Die Routeradresse (\"LanIP\") fehlt oder ist keine Adresse.")));
        return;
    }
    m_commandRunning = true;
    const std::shared_ptr<RouterTransport> transport = m_options.transport;
    auto outcome = std::make_shared<std::pair<bool, QByteArray>>();
    const int timeLimitMs = m_settings.timeLimitSeconds * 1000;
    const int telnetPort = m_settings.telnetPort;
    m_workers.removeAll(nullptr);
    m_workers.append(runOnWorker(
        this,
        [transport, command, access, outcome, timeLimitMs, telnetPort]() {
            if (command.kind == RouterCommand::Kind::Telnet) {
                TelnetRequest request;
                request.host = access.address.section(QLatin1Char(':'), 0, 0);
                request.port = telnetPort;
                request.keystrokes = telnetKeystrokes(command.target, toAnsi(access.password.value_or(QString())));
                request.timeLimitMs = std::max(timeLimitMs, 15000);
                const TelnetResult result = transport->telnet(request);
                *outcome = {result.succeeded, result.reason};
                return;
            }
            FetchRequest request;
            request.timeLimitMs = timeLimitMs;
            if (command.kind == RouterCommand::Kind::Url) {
                // An outside address gets no access data of the router.
                request.url = command.target;
            } else {
                request.url = "http://" + access.address.toLatin1()
                    + (command.target.startsWith('/') ? QByteArray() : QByteArray("/")) + encodedPath(command.target);
                request.user = access.user.value_or(QString());
                request.password = access.password.value_or(QString());
            }
            const FetchResult result = transport->fetch(request);
            *outcome = {result.succeeded, result.succeeded ? QByteArray() : result.reason};
        },
        [this, connect, outcome]() {
            m_commandRunning = false;
            const QString text = outcome->first
                ? LangText(QStringLiteral("The command was sent to the router."),
                           QStringLiteral("Der Befehl wurde an den Router gesendet."))
                : LangText(QStringLiteral("The command failed: %1"), QStringLiteral("Der Befehl ist fehlgeschlagen: %1"))
                      .arg(fromAnsi(outcome->second));
            emit commandFinished(connect, outcome->first, text);
            pollNow();
        }));
}

} // namespace korvelin::monitor
