#pragma once

#include "monitor/monitor_poll.h"
#include "monitor/monitor_settings.h"
#include "monitor/router_transport.h"
#include "monitor/source_poll.h"
#include "monitor/status_file.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;
class QTimer;

namespace korvelin {
class FileChangeWatch;
}

// The monitor itself, without any window: polls the router's status page
// with the active definition, and on every change of state or address
// appends a history line, shows a desktop notification and runs the user's
// hook. A window (tray icon, status window) and `tgwatch watch` both drive
// one of these; everything they show comes from its signals and status().
//
// Lives on the thread that created it (the GUI thread in a window); the
// fetch runs on a worker thread, so a router that does not answer never
// blocks the event loop.
namespace korvelin::monitor {

struct HistoryEntry;

class HookRunner;

class MonitorEngine : public QObject {
    Q_OBJECT

public:
    // Shows a desktop notification; the default runs notify-send when it is
    // installed (no shell, no wait).
    using Notifier = std::function<void(const QString &title, const QString &body)>;

    struct Options {
        std::shared_ptr<RouterTransport> transport; // required
        Notifier notifier;                          // empty: notify-send
        QString historyPath;                        // empty: monitor_files.h
        QString hookLogPath;
        QString statusPath;
        LocalAddresses localAddresses = &systemLocalAddresses;
        // False for a one-shot run beside the monitor (`tgwatch connect`):
        // it polls and runs commands, but writes nothing the monitor owns
        // (history, status file, the taken-up mark) and runs no hook and
        // sends no notification.
        bool recordsChanges = true;
        // How long between two polls counts as time nobody watched (the
        // machine slept); 0: from the interval and time limit (tests set it).
        qint64 unobservedAfterMs = 0;
        // Asks the router itself (router_answer.h); empty: askRouter.
        RouterAsker askRouter;
    };

    explicit MonitorEngine(Options options, QObject *parent = nullptr);
    ~MonitorEngine() override;

    // Polls at once, then every "Interval" seconds; also soon after the
    // monitor profile changes. Carries on from the history: the line's last
    // state and address there, and since when, are where this monitor
    // starts, so a start that finds them unchanged is no change. The
    // history notes the start, and where the last monitor did not note its
    // stop (killed, the machine off), that stop at its last status.
    void start();
    // Stops polling and notes the stop in the history.
    void stop();
    // A poll now, unless one is running.
    void pollNow();

    MonitorStatus status() const { return m_status; }
    MonitorSettings settings() const { return m_settings; }

    // Whether the active definition has a connect (or disconnect) command
    // for the line's connection type ("none" disables it).
    bool hasCommand(bool connect) const;
    // Runs the command on a worker thread; commandFinished tells the end,
    // and a poll follows.
    void runCommand(bool connect);

    // Korvelin's "Version" value, as the monitor leaves it after it took a
    // new selection up.
    static QString takenUpMark();

signals:
    // After every poll, changed or not.
    void polled(const korvelin::monitor::MonitorStatus &status);
    // State or address changed (the first poll counts as a change unless
    // it finds the state and address the history ends with).
    void changed(const korvelin::monitor::MonitorStatus &status,
                 const korvelin::monitor::MonitorStatus &previous);
    // "Version" was "NewSelection"; the definition now in the profile is used.
    void selectionTakenUp();
    void commandFinished(bool connect, bool succeeded, const QString &message);
    // For the log: settings problems, an unwritable history, hook results.
    void message(const QString &text);

private:
    void poll();
    void finishPoll(const MonitorStatus &status);
    void carryOnFromHistory();
    void noteWatching(bool started, const QDateTime &time);
    // Appends a line; a failure is said once.
    void appendToHistory(const HistoryEntry &entry);
    qint64 unobservedAfterMs() const;
    void record(const MonitorStatus &status, const MonitorStatus &previous);
    void runHook(const MonitorStatus &status, const MonitorStatus &previous);
    // A hook held back while the page and the router's own answer gave
    // different addresses runs once they agree on the held status.
    void runHeldHook(const MonitorStatus &status);
    // Emits `text` unless it is what was last said of this kind; an empty
    // text says the kind's trouble is over.
    void say(const QString &kind, const QString &text);
    void writeStatusFile();
    bool statusFileIsStale() const;
    StatusPromise statusPromise() const;
    void notify(const QString &title, const QString &body);

    Options m_options;
    MonitorSettings m_settings;
    MonitorStatus m_status;
    std::optional<RouterDefinition> m_definition;
    bool m_polled = false;
    // The state the history ended with when this monitor started.
    bool m_carriedOn = false;
    bool m_watching = false;
    // The last public address the line had, for the hook: a dynamic-DNS
    // hook compares the new address with the one it published last.
    QByteArray m_lastPublicAddress;
    bool m_polling = false;
    bool m_commandRunning = false;
    bool m_takeUpPending = false;
    QTimer *m_timer = nullptr;
    QTimer *m_profileSettle = nullptr;
    FileChangeWatch *m_watcher = nullptr;
    HookRunner *m_hooks = nullptr;
    QHash<QString, QString> m_said;
    QStringList m_lastProblems;
    QList<QPointer<QThread>> m_workers;
    // The router's own answer: the gateway found last, and when it was
    // last searched for (auto searches beside an answering page only
    // every few minutes).
    RememberedIgd m_igd;
    QDateTime m_lastRouterSearch;
    std::optional<std::pair<MonitorStatus, MonitorStatus>> m_heldHook;
};

} // namespace korvelin::monitor
