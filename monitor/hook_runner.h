#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// Runs the user's hook, one run at a time, so that nothing it does can
// outgrow the monitor:
// - its output goes through a pipe into hook.log, at most kRunOutputBytes
//   per run (the first half as it comes, the last half when it ends, with
//   a line that says how much was left out between them); the log is
//   renamed to hook.log.1 before a run could take it past kLogBytes, so the
//   two files together stay below 2 × kLogBytes;
// - it runs in a session and process group of its own; when it ends, times
//   out or the runner is destroyed, the whole group is killed, and so is
//   every process it left behind that came back to the monitor (the
//   monitor is made a child subreaper, so a daemon that forked twice and
//   left the group and session is still found: any child of the monitor in
//   a session other than the monitor's own that no runner started);
// - the pipe is read on the event loop, so a hook that floods its output
//   only keeps itself busy, never the monitor.
namespace korvelin::monitor {

class HookRunner : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kRunOutputBytes = 64 * 1024;
    static constexpr qint64 kLogBytes = 1024 * 1024;
    // A hook that keeps failing must not pile up runs behind it.
    static constexpr qsizetype kMaxQueued = 16;

    explicit HookRunner(QString logPath, QObject *parent = nullptr);
    ~HookRunner() override;

    // Queues one run: program and arguments; `label` goes into the log's
    // line in front of the run; `environment`: variables set for the run
    // beside the monitor's own ("NAME=value").
    void run(const QStringList &command, const QString &label, int timeLimitSeconds,
             const QStringList &environment = {});
    // Ends the running hook and everything it started, and drops the queue.
    void endAll();

    bool isRunning() const { return m_process != nullptr; }

signals:
    // Run results for the monitor's log (exit code, crash, time limit), by
    // kind; an empty text: the run went well.
    void message(const QString &kind, const QString &text);
    void finishedRun();

private:
    struct Queued {
        QStringList command;
        QString label;
        int timeLimitSeconds = 10;
        QStringList environment;
    };

    void startNext();
    void readOutput();
    void finishRun(const QString &outcome);
    void appendToLog(const QByteArray &bytes);
    void makeRoomInLog();
    void endGroupAndOrphans();

    QString m_logPath;
    QList<Queued> m_queue;
    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
    qint64 m_group = 0;
    bool m_timedOut = false;
    // Output of the running hook: how much came, and the last bytes kept
    // once the first half of a run's share is in the log.
    qint64 m_outputBytes = 0;
    QByteArray m_tail;
};

// Makes this process the one that orphans of its descendants are handed to
// (instead of init), once per process.
void adoptOrphans();
// Kills and reaps the children of this process that were handed to it:
// those in a session other than its own that are not a running hook (the
// process's own children stay in its session). Returns how many it ended.
int endAdoptedOrphans();

} // namespace korvelin::monitor
