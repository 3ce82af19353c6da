#include "monitor/monitor_engine.h"

#include "lang/lang.h"
#include "monitor/address_class.h"
#include "monitor/fetch_failure_text.h"
#include "monitor/history.h"
#include "monitor/hook_runner.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_files.h"
#include "monitor/page_evaluation.h"
#include "monitor/router_command.h"
#include "monitor/status_file.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/file_change_watch.h"
#include "platform/file_stamp.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// The status file is written on every change and at least this often.
constexpr qint64 kStatusRefreshMs = 60 * 1000;
// Beside an answering page, the router's own gateway is searched for at
// most this often (a search waits about two seconds).
constexpr qint64 kRouterSearchSeconds = 600;

// Starts `work` on a thread of its own and calls `done` on the receiver's
// thread when it has ended.
template <typename Work, typename Done> QThread *runOnWorker(QObject *receiver, Work work, Done done)
{
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, receiver, std::move(done));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

bool hasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Where the address is not in the environment, the bus of the user's
    // session manager is the socket "bus" in the runtime directory.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info {};
    return !runtime.isEmpty()
        && ::stat(QFile::encodeName(runtime + QStringLiteral("/bus")).constData(), &info) == 0
        && S_ISSOCK(info.st_mode);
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
    m_hooks = new HookRunner(m_options.hookLogPath, this);
    connect(m_hooks, &HookRunner::message, this, &MonitorEngine::say);
}

MonitorEngine::~MonitorEngine()
{
    // The hook and all it started end with the monitor.
    m_hooks->disconnect(this);
    m_hooks->endAll();
    if (m_watching) {
        HistoryEntry stopped;
        stopped.time = QDateTime::currentDateTimeUtc();
        stopped.kind = HistoryEntry::Kind::MonitorStopped;
        appendHistory(m_options.historyPath, stopped);
    }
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
        m_watcher = new FileChangeWatch(
            profilePath, [this]() { m_profileSettle->start(); }, this);
    }
    if (m_options.recordsChanges && !m_watching)
        carryOnFromHistory();
    pollNow();
}

void MonitorEngine::stop()
{
    m_timer->stop();
    m_profileSettle->stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_hooks->endAll();
    if (m_watching) {
        m_watching = false;
        noteWatching(false, QDateTime::currentDateTimeUtc());
    }
}

void MonitorEngine::carryOnFromHistory()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<HistoryEntry> entries = readHistory(m_options.historyPath, now.addDays(-400));
    std::optional<HistoryEntry> lastChange;
    bool stopNoted = false;
    for (const HistoryEntry &entry : entries) {
        if (entry.isChange()) {
            lastChange = entry;
            if (isPublicAddress(entry.address))
                m_lastPublicAddress = entry.address;
        }
        stopNoted = entry.kind == HistoryEntry::Kind::MonitorStopped;
    }
    if (lastChange && lastChange->state != LineState::Unknown) {
        m_status.state = lastChange->state;
        m_status.address = lastChange->address;
        m_status.since = lastChange->time;
        m_carriedOn = true;
    }
    // The last monitor ended without noting it (killed, the machine off or
    // asleep): it watched until its status file's last write.
    if (!entries.isEmpty() && !stopNoted) {
        QDateTime lastSeen = entries.constLast().time;
        if (const std::optional<StatusFile> file = readStatusFile(m_options.statusPath)) {
            const QDateTime written = file->written.isValid() ? file->written : file->status.checked;
            if (written.isValid() && written > lastSeen && written <= now)
                lastSeen = written;
        }
        noteWatching(false, lastSeen);
    }
    noteWatching(true, now);
    m_watching = true;
}

void MonitorEngine::noteWatching(bool started, const QDateTime &time)
{
    HistoryEntry entry;
    entry.time = time;
    entry.kind = started ? HistoryEntry::Kind::MonitorStarted : HistoryEntry::Kind::MonitorStopped;
    appendToHistory(entry);
}

void MonitorEngine::appendToHistory(const HistoryEntry &entry)
{
    say(QStringLiteral("history"),
        appendHistory(m_options.historyPath, entry)
            ? QString()
            : LangText(QStringLiteral("The history %1 could not be written."),
                       QStringLiteral("Der Verlauf %1 konnte nicht geschrieben werden."))
                  .arg(m_options.historyPath));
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
        say(QStringLiteral("version"), {});
    } catch (const PlatformError &error) {
        say(QStringLiteral("version"), error.message());
    }

    IniDocument profile;
    try {
        profile = IniProfile(kProfileName).load();
        say(QStringLiteral("profile"), {});
    } catch (const PlatformError &error) {
        say(QStringLiteral("profile"), error.message());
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
        say(QStringLiteral("lanip"), {});
    } catch (const PlatformError &error) {
        say(QStringLiteral("lanip"), error.message());
    }
    PollPlan plan = planPoll(profile, lanIp, m_settings, m_options.localAddresses);
    m_definition = plan.definition;
    SourcePollJob job;
    job.source = m_settings.source;
    job.router = routerAnswerOptions(m_settings);
    job.router.remembered = m_igd;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    job.routerSearchDue =
        !m_lastRouterSearch.isValid() || m_lastRouterSearch.secsTo(now) >= kRouterSearchSeconds;
    const bool pageOnly = job.source == MonitorSource::Page;
    if ((plan.outcome || !plan.request) && pageOnly) {
        MonitorStatus status = plan.outcome.value_or(MonitorStatus());
        if (plan.definition)
            status.source = StatusSource::Page;
        finishPoll(status);
        return;
    }
    job.plan = std::move(plan);

    auto result = std::make_shared<SourcePollResult>();
    const std::shared_ptr<RouterTransport> transport = m_options.transport;
    const RouterAsker ask = m_options.askRouter ? m_options.askRouter : RouterAsker(&monitor::askRouter);
    m_workers.append(runOnWorker(
        this, [transport, job, ask, result]() { *result = runSourcePoll(job, *transport, ask); },
        [this, result]() {
            if (result->router) {
                // A search was made unless the remembered gateway answered.
                if (result->router->discoveryMs >= 0 || m_igd.isEmpty())
                    m_lastRouterSearch = QDateTime::currentDateTimeUtc();
                if (result->router->reached || !result->router->igd.isEmpty())
                    m_igd = result->router->igd;
                else
                    m_igd = {};
            }
            finishPoll(result->status);
        }));
    m_workers.removeAll(nullptr);
}

void MonitorEngine::finishPoll(const MonitorStatus &result)
{
    m_polling = false;
    const MonitorStatus previous = m_status;
    MonitorStatus status = result;
    status.checked = QDateTime::currentDateTimeUtc();
    // A poll long after the one before (the machine slept, the process was
    // stopped) saw nothing of the time between: the history says so.
    if (m_watching && previous.checked.isValid()
        && previous.checked.msecsTo(status.checked) > unobservedAfterMs()) {
        noteWatching(false, previous.checked);
        noteWatching(true, status.checked);
    }
    const bool firstPoll = !m_polled;
    const bool change = (firstPoll && !m_carriedOn) || !status.sameLine(previous);
    status.since = change ? status.checked : previous.since;
    m_status = status;
    m_polled = true;
    if (!m_options.recordsChanges) {
        emit polled(status);
        return;
    }

    if (m_takeUpPending) {
        m_takeUpPending = false;
        try {
            TrellgateKey::writeString(kVersionValue, takenUpMark(), false);
            say(QStringLiteral("take-up"), {});
            emit selectionTakenUp();
        } catch (const PlatformError &error) {
            say(QStringLiteral("take-up"), error.message());
        }
    }
    if (change) {
        record(status, previous);
        writeStatusFile();
        emit changed(status, previous);
    } else if (status.otherAddress != previous.otherAddress || status.source != previous.source) {
        runHeldHook(status);
        writeStatusFile();
    } else if (firstPoll || previous.checked.msecsTo(status.checked) >= kStatusRefreshMs
               || statusFileIsStale()) {
        writeStatusFile();
    }
    emit polled(status);
}

// The status file was last written a refresh ago, or is gone.
bool MonitorEngine::statusFileIsStale() const
{
    const std::optional<FileStamp> stamp = fileStampOf(m_options.statusPath);
    return !stamp || wallClockNs() - stamp->modifiedNs >= std::int64_t(kStatusRefreshMs) * 1'000'000;
}

void MonitorEngine::record(const MonitorStatus &status, const MonitorStatus &previous)
{
    appendToHistory({status.since, status.state, status.address, HistoryEntry::Kind::Change,
                     statusSourceWord(status.source)});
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
    // Without a session bus (a headless `watch`, a service without a
    // desktop) a notification cannot reach anyone, and notify-send would only
    // complain about the missing bus.
    if (!hasSessionBus())
        return;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    if (program.isEmpty())
        return;
    // A child of the monitor's own (not detached: a detached program would
    // be taken for one the hook left behind), ended should it hang.
    auto *process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QTimer::singleShot(10000, process, [process]() { process->kill(); });
    process->start(program, {QStringLiteral("--app-name=tgwatch"), title, body});
}

void MonitorEngine::runHeldHook(const MonitorStatus &status)
{
    if (!m_heldHook || !status.otherAddress.isEmpty())
        return;
    const auto [held, previous] = *m_heldHook;
    m_heldHook.reset();
    say(QStringLiteral("sources"), {});
    if (status.sameLine(held))
        runHook(status, previous);
}

void MonitorEngine::runHook(const MonitorStatus &status, const MonitorStatus &previous)
{
    // An address only one source claims is no address to publish: the
    // hook waits until the page and the router's own answer agree.
    if (!status.otherAddress.isEmpty()) {
        m_heldHook = std::make_pair(status, previous);
        say(QStringLiteral("sources"),
            LangText(QStringLiteral("The status page gives %1, the router's own answer %2: the hook waits "
                                    "until they agree."),
                     QStringLiteral("Die Statusseite nennt %1, die Antwort des Routers selbst %2: Der Hook "
                                    "wartet, bis beide übereinstimmen."))
                .arg(QString::fromLatin1(status.address), QString::fromLatin1(status.otherAddress)));
        return;
    }
    m_heldHook.reset();
    if (m_settings.hook.isEmpty()) {
        if (isPublicAddress(status.address))
            m_lastPublicAddress = status.address;
        return;
    }
    // Arguments after the user's own: new address, new state, previous
    // address, previous state; an address is "" where there is none.
    // The previous address is the last public one the line had, also
    // across offline periods and restarts; the previous state is the last
    // one seen, or carried over from the history.
    QStringList command = m_settings.hook;
    const bool previousKnown = previous.checked.isValid() || m_carriedOn;
    const QStringList added{
        QString::fromLatin1(status.address), QString::fromLatin1(stateWord(status.state)),
        QString::fromLatin1(m_lastPublicAddress),
        QString::fromLatin1(previousKnown ? stateWord(previous.state) : QByteArray("unknown"))};
    if (isPublicAddress(status.address))
        m_lastPublicAddress = status.address;
    command << added;
    // What the address means and who said it, beside the four arguments.
    const QStringList environment{
        QStringLiteral("TGWATCH_SOURCE=") + QString::fromLatin1(statusSourceWord(status.source)),
        QStringLiteral("TGWATCH_ADDRESS_CLASS=")
            + QString::fromLatin1(addressClassWord(classifyAddress(status.address)))};
    m_hooks->run(command, added.join(QLatin1Char(' ')), m_settings.hookTimeLimitSeconds, environment);
}

void MonitorEngine::say(const QString &kind, const QString &text)
{
    // The same error on every poll would bury everything else: each is said
    // once, and again only when it changes or after it went away.
    if (text.isEmpty()) {
        m_said.remove(kind);
        return;
    }
    if (m_said.value(kind) == text)
        return;
    m_said.insert(kind, text);
    emit message(text);
}

qint64 MonitorEngine::unobservedAfterMs() const
{
    if (m_options.unobservedAfterMs > 0)
        return m_options.unobservedAfterMs;
    // A poll ends at most an interval and a time limit after the one
    // before; three intervals, and never less than that and ten seconds:
    // a slow router is no gap in watching.
    return std::max<qint64>(3LL * m_settings.intervalSeconds,
                            m_settings.intervalSeconds + m_settings.timeLimitSeconds + 10)
        * 1000;
}

StatusPromise MonitorEngine::statusPromise() const
{
    // An unchanged status is rewritten by the first poll that ends at least
    // kStatusRefreshMs after the last write: that poll may start up to an
    // interval later and take up to its time limit.
    StatusPromise promise;
    promise.intervalSeconds = m_settings.intervalSeconds;
    promise.refreshSeconds =
        int(kStatusRefreshMs / 1000) + m_settings.intervalSeconds + m_settings.timeLimitSeconds;
    return promise;
}

void MonitorEngine::writeStatusFile()
{
    say(QStringLiteral("status"),
        writeStatus(m_options.statusPath, m_status, statusPromise())
            ? QString()
            : LangText(QStringLiteral("The status file %1 could not be written."),
                       QStringLiteral("Die Statusdatei %1 konnte nicht geschrieben werden."))
                  .arg(m_options.statusPath));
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
        emit commandFinished(
            connect, false,
            LangText(QStringLiteral("The router address (\"LanIP\") is missing or not an address."),
                     QStringLiteral("Die Routeradresse (\"LanIP\") fehlt oder ist keine Adresse.")));
        return;
    }
    m_commandRunning = true;
    const std::shared_ptr<RouterTransport> transport = m_options.transport;
    auto outcome = std::make_shared<std::pair<bool, QString>>();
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
                request.keystrokes =
                    telnetKeystrokes(command.target, toAnsi(access.password.value_or(QString())));
                request.timeLimitMs = std::max(timeLimitMs, 15000);
                const TelnetResult result = transport->telnet(request);
                FetchResult failed;
                failed.failure = result.failure;
                *outcome = {result.succeeded, result.succeeded ? QString() : fetchFailureText(failed)};
                return;
            }
            FetchRequest request;
            request.timeLimitMs = timeLimitMs;
            if (command.kind == RouterCommand::Kind::Url) {
                // An outside address gets no access data of the router.
                request.url = command.target;
            } else {
                request.url = "http://" + access.address.toLatin1()
                    + (command.target.startsWith('/') ? QByteArray() : QByteArray("/"))
                    + encodedPath(command.target);
                request.user = access.user.value_or(QString());
                request.password = access.password.value_or(QString());
            }
            const FetchResult result = transport->fetch(request);
            *outcome = {result.succeeded, result.succeeded ? QString() : fetchFailureText(result)};
        },
        [this, connect, outcome]() {
            m_commandRunning = false;
            const QString text = outcome->first
                ? LangText(QStringLiteral("The command was sent to the router."),
                           QStringLiteral("Der Befehl wurde an den Router gesendet."))
                : LangText(QStringLiteral("The command failed: %1"),
                           QStringLiteral("Der Befehl ist fehlgeschlagen: %1"))
                      .arg(outcome->second);
            emit commandFinished(connect, outcome->first, text);
            pollNow();
        }));
}

} // namespace korvelin::monitor
