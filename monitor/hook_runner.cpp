#include "monitor/hook_runner.h"

#include "lang/lang.h"
#include "monitor/iso_time.h"
#include "platform/file_error_reason.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// The hooks running in this process (of every runner): they are children
// in sessions of their own, like orphans, but their QProcess reaps them.
QSet<qint64> &runningHooks()
{
    static QSet<qint64> pids;
    return pids;
}

struct ProcessInfo {
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// From /proc/PID/stat: the fields after the command name, which is in
// parentheses and may itself hold blanks and parentheses.
std::optional<ProcessInfo> processInfo(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 4 || fields[0].isEmpty())
        return std::nullopt;
    return ProcessInfo{fields[0].at(0), pid_t(fields[1].toInt()), pid_t(fields[2].toInt()),
                       pid_t(fields[3].toInt())};
}

// Waits up to a second for a killed child to end and takes its exit.
void reap(pid_t pid)
{
    for (int i = 0; i < 200; ++i) {
        siginfo_t info{};
        const int result = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG);
        if (result < 0 && errno != EINTR)
            return; // not (or no longer) a child
        if (result == 0 && info.si_pid == pid)
            return;
        QThread::msleep(5);
    }
}

void appendBytes(const QString &path, const QByteArray &bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break; // a full disk: the hook's log is not worth more than that
        done += written;
    }
    ::close(fd);
}

} // namespace

void adoptOrphans()
{
    static const bool adopted = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    Q_UNUSED(adopted);
}

int endAdoptedOrphans()
{
    const pid_t self = ::getpid();
    const pid_t ownSession = ::getsid(0);
    const pid_t ownGroup = ::getpgrp();
    int ended = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid <= 1 || runningHooks().contains(pid))
            continue;
        const std::optional<ProcessInfo> info = processInfo(pid);
        if (!info || info->parent != self || info->session == ownSession)
            continue;
        // A daemon leads a group of its own, with its workers in it.
        if (info->group > 1 && info->group != ownGroup && !runningHooks().contains(info->group))
            ::kill(-info->group, SIGKILL);
        ::kill(pid, SIGKILL);
        reap(pid);
        ++ended;
    }
    return ended;
}

HookRunner::HookRunner(QString logPath, QObject *parent) : QObject(parent), m_logPath(std::move(logPath))
{
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this]() {
        m_timedOut = true;
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
    });
}

HookRunner::~HookRunner()
{
    // Whoever listened may be half destroyed by now.
    disconnect();
    endAll();
}

void HookRunner::run(const QStringList &command, const QString &label, int timeLimitSeconds,
                     const QStringList &environment)
{
    if (command.isEmpty())
        return;
    if (m_queue.size() >= kMaxQueued) {
        m_queue.removeFirst();
        emit message(QStringLiteral("hook-queue"),
                     LangText(QStringLiteral("hook: too many changes waiting; the oldest is left out"),
                              QStringLiteral("Hook: zu viele Änderungen warten; die älteste entfällt")));
    }
    m_queue.append({command, label, timeLimitSeconds, environment});
    startNext();
}

void HookRunner::endAll()
{
    m_queue.clear();
    if (!m_process)
        return;
    QProcess *process = m_process;
    process->disconnect(this);
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
    process->waitForFinished(2000);
    readOutput();
    finishRun(QString());
    delete process;
}

void HookRunner::startNext()
{
    if (m_process || m_queue.isEmpty())
        return;
    const Queued next = m_queue.takeFirst();
    if (m_queue.isEmpty())
        emit message(QStringLiteral("hook-queue"), QString());
    adoptOrphans();
    makeRoomInLog();
    appendToLog("--- " + isoUtcText(QDateTime::currentDateTimeUtc()) + ' '
                + QFile::encodeName(next.label).left(512) + '\n');

    m_process = new QProcess(this);
    m_process->setProgram(next.command.first());
    m_process->setArguments(next.command.mid(1));
    m_process->setStandardInputFile(QProcess::nullDevice());
    if (!next.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : next.environment)
            environment.insert(variable.section(QLatin1Char('='), 0, 0),
                               variable.section(QLatin1Char('='), 1));
        m_process->setProcessEnvironment(environment);
    }
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    const pid_t monitor = ::getpid();
    m_process->setChildProcessModifier([monitor]() {
        // A session and process group of its own: everything it starts can
        // be ended with it, and it has no terminal to read from.
        ::setsid();
        // Should the monitor be killed outright, the hook goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (::getppid() != monitor)
            ::_exit(127);
    });
    m_timedOut = false;
    m_outputBytes = 0;
    m_tail.clear();
    const QString program = next.command.first();
    const int seconds = next.timeLimitSeconds;
    connect(m_process, &QProcess::readyReadStandardOutput, this, &HookRunner::readOutput);
    connect(m_process, &QProcess::finished, this,
            [this, program, seconds](int exitCode, QProcess::ExitStatus exitStatus) {
                readOutput();
                QString outcome;
                if (m_timedOut)
                    outcome = LangText(QStringLiteral("hook %1: killed after %2 s"),
                                       QStringLiteral("Hook %1: nach %2 s beendet"))
                                  .arg(program)
                                  .arg(seconds);
                else if (exitStatus != QProcess::NormalExit)
                    outcome =
                        LangText(QStringLiteral("hook %1: crashed"), QStringLiteral("Hook %1: abgestürzt"))
                            .arg(program);
                else if (exitCode != 0)
                    outcome = LangText(QStringLiteral("hook %1: exit code %2"),
                                       QStringLiteral("Hook %1: Exit-Code %2"))
                                  .arg(program)
                                  .arg(exitCode);
                QProcess *process = m_process;
                finishRun(outcome);
                process->deleteLater();
                startNext();
            });
    connect(m_process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        QProcess *process = m_process;
        // Qt's own text is English only: the reason from the file itself.
        const QFileInfo file(program);
        const FileErrorReason reason = fileErrorReason(!file.exists()             ? ENOENT
                                                           : file.isDir()         ? EISDIR
                                                           : !file.isExecutable() ? EACCES
                                                                                  : ENOEXEC);
        const QString outcome = LangText(QStringLiteral("hook %1: cannot be started (%2)"),
                                         QStringLiteral("Hook %1: kann nicht gestartet werden (%2)"))
                                    .arg(program, LangText(reason.english, reason.german));
        finishRun(outcome);
        process->deleteLater();
        startNext();
    });
    QProcess *started = m_process;
    started->start();
    // A program that cannot be started has been dealt with (and the next
    // run started) inside start().
    if (m_process == started && started->processId() > 0) {
        m_group = pid_t(m_process->processId());
        runningHooks().insert(m_group);
        m_limit->start(seconds * 1000);
    }
}

void HookRunner::readOutput()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAll();
    if (chunk.isEmpty())
        return;
    constexpr qint64 half = kRunOutputBytes / 2;
    qsizetype head = 0;
    if (m_outputBytes < half) {
        head = qsizetype(std::min<qint64>(half - m_outputBytes, chunk.size()));
        appendToLog(chunk.left(head));
    }
    m_outputBytes += chunk.size();
    if (head < chunk.size()) {
        m_tail.append(chunk.constData() + head, chunk.size() - head);
        if (m_tail.size() > half)
            m_tail.remove(0, m_tail.size() - half);
    }
}

void HookRunner::finishRun(const QString &outcome)
{
    m_limit->stop();
    endGroupAndOrphans();
    constexpr qint64 half = kRunOutputBytes / 2;
    const qint64 leftOut = m_outputBytes - half - m_tail.size();
    QByteArray end;
    if (leftOut > 0)
        end += "\n[... " + QByteArray::number(leftOut) + " bytes left out ...]\n";
    end += m_tail;
    if (m_outputBytes > 0 && !(m_tail.isEmpty() ? leftOut > 0 : m_tail.endsWith('\n')))
        end += '\n';
    if (!outcome.isEmpty())
        end += "--- " + outcome.toUtf8() + '\n';
    appendToLog(end);
    m_tail.clear();
    m_outputBytes = 0;
    m_process = nullptr;
    // An empty text says the hook ran well: a failure after it is news.
    emit message(QStringLiteral("hook"), outcome);
    emit finishedRun();
}

void HookRunner::endGroupAndOrphans()
{
    if (m_group <= 0)
        return;
    const pid_t group = pid_t(m_group);
    runningHooks().remove(m_group);
    m_group = 0;
    ::kill(-group, SIGKILL);
    // Members of the group end a moment after the signal, and hand their
    // own children to this process as they do: until the group is empty
    // and no orphan is left (at most two seconds).
    for (int round = 0; round < 400; ++round) {
        const int ended = endAdoptedOrphans();
        const bool groupLeft = ::kill(-group, 0) == 0;
        if (!groupLeft && ended == 0)
            return;
        QThread::msleep(5);
    }
}

void HookRunner::appendToLog(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        appendBytes(m_logPath, bytes);
}

void HookRunner::makeRoomInLog()
{
    // What one run can add: its share of output, the lines around it.
    constexpr qint64 runAtMost = kRunOutputBytes + 2048;
    struct stat info {};
    if (::stat(QFile::encodeName(m_logPath).constData(), &info) != 0 || info.st_size + runAtMost <= kLogBytes)
        return;
    // The previous log makes room; a rename is whole or not at all.
    ::rename(QFile::encodeName(m_logPath).constData(),
             QFile::encodeName(m_logPath + QStringLiteral(".1")).constData());
}

} // namespace korvelin::monitor
