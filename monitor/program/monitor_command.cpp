/*
 * Runs the commands that work without a window. watch() and command() each build a MonitorEngine,
 * connect to its signals and stay in Qt's event loop until something calls exit; status() needs no
 * loop and either reads what the running monitor wrote or polls once itself. The instance lock and
 * the status file are what these separate processes share: the lock tells whether a monitor runs,
 * the file what it last saw and under which process id. runMonitorCommand() is the way in and sets
 * libcurl up before an engine or transport exists.
 */
#include "monitor_command.h"

#include "curl_transport.h"
#include "quit_on_signal.h"
#include "setup_command.h"

#include "lang/lang.h"
#include "monitor/iso_time.h"
#include "monitor/killed_writes.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "monitor/monitor_files.h"
#include "monitor/poll_request.h"
#include "monitor/source_poll.h"
#include "monitor/status_file.h"
#include "monitor/terminal_line.h"
#include "monitor/status_notes.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/instance_lock.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

using namespace korvelin;
using namespace korvelin::monitor;

namespace tgwatch {

namespace {

// 2 is missing on purpose: runMonitorCommand returns it for wrong arguments, so a script can tell
// a mistyped call from a state of the line. The switch has no default, which lets a compiler warn
// when LineState gains a value; the return after it serves a value outside the enumeration.
int exitCodeFor(LineState state)
{
    switch (state) {
    case LineState::Online: return 0;
    case LineState::Offline: return 1;
    case LineState::Dialing:
    case LineState::Reconfiguring: return 3;
    case LineState::Error:
    case LineState::UnreachableByPage: return 4;
    case LineState::Unknown: return 5;
    case LineState::RouterUnreachable: return 6;
    case LineState::NoDefinition: return 7;
    }
    return 5;
}

// Text output gives local time with its offset ("2026-12-17T15:04:05+01:00"),
// the JSON UTC ("...Z"): one time format everywhere.
QString localTime(const QDateTime &time)
{
    return QString::fromLatin1(isoLocalText(time));
}

// One line per change, its fields separated by blanks. An empty address becomes "-", so time,
// state and address keep their places for a script that splits the line; the details come last
// because they may hold blanks themselves, and are left out with their blank when empty.
QString changeLine(const MonitorStatus &status)
{
    QString line = localTime(status.since) + QLatin1Char(' ') + QString::fromLatin1(stateWord(status.state))
        + QLatin1Char(' ')
        + (status.address.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(status.address));
    if (const QString details = statusDetails(status); !details.isEmpty())
        line += QLatin1Char(' ') + details;
    return line;
}

// Every call makes a transport of its own, so two engines never share one through these options.
MonitorEngine::Options engineOptions()
{
    MonitorEngine::Options options;
    options.transport = std::make_shared<CurlTransport>();
    return options;
}

int watch()
{
    // Declared before the engine, so it is destroyed after it: another monitor cannot get the lock
    // while this engine is still being taken down.
    InstanceLock lock(lockPath());
    if (!lock.tryLock()) {
        printLine(
            stderr,
            LangText(QStringLiteral("tgwatch: a Trellgate-Monitor already runs for this user."),
                     QStringLiteral("tgwatch: Für diesen Benutzer läuft bereits ein Trellgate-Monitor.")));
        return 1;
    }
    MonitorEngine engine(engineOptions());
    // All signals are connected before start(), or a change reported early would be lost. Standard
    // output carries change lines alone; messages go to standard error, so a script can read the
    // changes without filtering.
    QObject::connect(&engine, &MonitorEngine::changed, &engine,
                     [](const MonitorStatus &status) { printLine(stdout, changeLine(status)); });
    QObject::connect(&engine, &MonitorEngine::message, &engine,
                     [](const QString &text) { printLine(stderr, QStringLiteral("tgwatch: ") + text); });
    QObject::connect(&engine, &MonitorEngine::selectionTakenUp, &engine, []() {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: new router selection taken up"),
                           QStringLiteral("tgwatch: neue Routerauswahl übernommen")));
    });
    quitOnSignals();
    pollWhenAsked(&engine);
    engine.start();
    return QCoreApplication::exec();
}

// One poll on the calling thread, without engine, lock or event loop. A read error does not end
// it: the message goes to standard error and the poll is planned from what was read until then. If
// the registry fails, the profile is already loaded and only lanIp is empty; if the profile fails,
// both are.
MonitorStatus pollOnce()
{
    IniDocument profile;
    std::optional<QString> lanIp;
    try {
        profile = IniProfile(kProfileName).load();
        lanIp = TrellgateKey::readString(kLanIpValue);
    } catch (const PlatformError &error) {
        printLine(stderr, QStringLiteral("tgwatch: ") + error.message());
    }
    const MonitorSettings settings = readMonitorSettings(profile);
    SourcePollJob job;
    job.source = settings.source;
    job.plan = planPoll(profile, lanIp, settings);
    job.router = routerAnswerOptions(settings);
    // Beside an answering page a one-shot does not search for the router
    // (seconds for a comparison); a running monitor compares.
    job.routerSearchDue = false;
    CurlTransport transport;
    MonitorStatus status = runSourcePoll(job, transport, &askRouter).status;
    status.checked = QDateTime::currentDateTimeUtc();
    // A single poll knows no earlier state, so the state counts as beginning now. status()
    // therefore prints "since" as text only for a status taken from the monitor, while the JSON of
    // a poll has the same time in "since" and "checked".
    status.since = status.checked;
    return status;
}

// Three cases. No lock held: both optionals stay empty and the router is polled without a note.
// Lock held and the file fresh: current is set and nothing is polled. Lock held but the file
// missing or too old: notAnswering holds the reason, the router is polled and the note is printed
// with the result.
int status(bool json)
{
    std::optional<MonitorStatus> current;
    // Why the running monitor's status was not taken: it is stopped, gone,
    // or its status is older than it promised.
    std::optional<QString> notAnswering;
    // The lock is asked before the file is read: a file left behind by a monitor that has ended
    // would otherwise pass for a current status.
    if (InstanceLock::isHeld(lockPath())) {
        const std::optional<StatusFile> file = readStatusFile(statusPath());
        if (!file)
            notAnswering = LangText(QStringLiteral("it has written no status"),
                                    QStringLiteral("er hat keinen Status geschrieben"));
        else
            notAnswering = writerNotAnswering(*file, QDateTime::currentDateTimeUtc());
        if (file && !notAnswering)
            current = file->status;
    }
    const MonitorStatus s = current ? *current : pollOnce();
    const QString note = notAnswering
        ? LangText(
              QStringLiteral("The running monitor does not answer (%1); the router was asked directly."),
              QStringLiteral("Der laufende Monitor antwortet nicht (%1); der Router wurde direkt gefragt."))
              .arg(*notAnswering)
        : QString();
    if (json) {
        QJsonObject object;
        object.insert(QStringLiteral("state"), QString::fromLatin1(stateWord(s.state)));
        object.insert(QStringLiteral("address"), QString::fromLatin1(s.address));
        object.insert(QStringLiteral("type"), QString::fromLatin1(connectionTypeWord(s.type)));
        object.insert(QStringLiteral("since"), QString::fromLatin1(isoUtcText(s.since)));
        object.insert(QStringLiteral("checked"), QString::fromLatin1(isoUtcText(s.checked)));
        object.insert(QStringLiteral("reason"), s.reason);
        object.insert(QStringLiteral("brand"), QString::fromLatin1(s.brand));
        addSourceFields(object, s);
        // Tells where the values come from. "monitor" false with "monitorNotAnswering" false means
        // that no monitor ran; false with true means that one holds the lock but was passed over.
        // "monitorNote" exists in the second case only, so a reader must not expect it.
        object.insert(QStringLiteral("monitor"), bool(current));
        object.insert(QStringLiteral("monitorNotAnswering"), bool(notAnswering));
        if (notAnswering)
            object.insert(QStringLiteral("monitorNote"), note);
        printLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else {
        QString line = QString::fromLatin1(stateWord(s.state)) + QLatin1Char(' ')
            + (s.address.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(s.address));
        if (current)
            line += LangText(QStringLiteral(" since "), QStringLiteral(" seit ")) + localTime(s.since);
        if (const QString details = statusDetails(s); !details.isEmpty())
            line += QStringLiteral(": ") + details;
        printLine(stdout, line);
        if (notAnswering)
            printLine(stdout, note);
    }
    // The code follows the line's state alone; a monitor that does not answer changes the output,
    // not the code.
    return exitCodeFor(s.state);
}

// A one-shot beside the monitor: it records nothing (no history line, hook,
// notification or status of its own); a running monitor is asked to poll at
// once and records the change the command brings.
int command(bool connectLine)
{
    MonitorEngine::Options options = engineOptions();
    options.recordsChanges = false;
    MonitorEngine engine(options);
    int result = 1;
    // The engine may report more than one poll while the command is under way; the command must be
    // sent after the first only.
    bool asked = false;
    QObject::connect(&engine, &MonitorEngine::polled, &engine, [&](const MonitorStatus &) {
        if (asked)
            return;
        // Set before runCommand(), so that a poll reported while the command runs returns at the
        // top.
        asked = true;
        if (!engine.hasCommand(connectLine)) {
            printLine(stderr,
                      LangText(QStringLiteral("tgwatch: the router definition has no such command."),
                               QStringLiteral("tgwatch: Die Routerdefinition hat keinen solchen Befehl.")));
            result = 7;
            QCoreApplication::exit(result);
            // exit() only tells the event loop to end and comes back here; without this return the
            // missing command would be run.
            return;
        }
        engine.runCommand(connectLine);
    });
    QObject::connect(&engine, &MonitorEngine::commandFinished, &engine,
                     [&](bool, bool succeeded, const QString &text) {
                         printLine(succeeded ? stdout : stderr, text);
                         result = succeeded ? 0 : 1;
                         // The lock is checked before the process id is used: the id in a file
                         // left by an ended monitor may by now belong to another process.
                         if (InstanceLock::isHeld(lockPath())) {
                             if (const std::optional<StatusFile> file = readStatusFile(statusPath()))
                                 askMonitorToPoll(file->pid);
                         }
                         QCoreApplication::exit(result);
                     });
    // Started after both connections are made. exit() has no effect before exec() runs, so the
    // lambdas above count on being called from the event loop.
    engine.pollNow();
    QCoreApplication::exec();
    return result;
}

} // namespace

// A name added here needs its own branch in runMonitorCommand() too: whatever is left over there
// goes to command(), where every name but "connect" means disconnect.
bool isMonitorCommand(const QString &argument)
{
    return argument == QLatin1String("watch") || argument == QLatin1String("status")
        || argument == QLatin1String("connect") || argument == QLatin1String("disconnect")
        || argument == QLatin1String("setup");
}

// The seven blanks set each line under the text after "usage: ", which callers print first.
const char *monitorUsage()
{
    return "       tgwatch                      the monitor with tray icon and status window\n"
           "       tgwatch watch                the monitor without a window\n"
           "       tgwatch status [--json]      the line's state once\n"
           "       tgwatch explain FILE         why the active definition reads a saved page as it does\n"
           "       tgwatch connect|disconnect   the router definition's command\n"
           "       tgwatch setup                the router's address and access data, asked here\n"
           "       tgwatch --version            the monitor's version\n";
}

MonitorEngine::Options monitorEngineOptions()
{
    return engineOptions();
}

// The list must not be empty, as first() needs an element; main() calls this only after
// isMonitorCommand() has accepted the first argument.
int runMonitorCommand(const QStringList &arguments)
{
    const QString name = arguments.first();
    const QStringList options = arguments.mid(1);
    // Compared as a whole list, so "status --json" passes, while "status --json --json" and "watch
    // --json" both end in the usage text and 2.
    const bool json = options == QStringList{QStringLiteral("--json")};
    if (!(options.isEmpty() || (name == QLatin1String("status") && json))) {
        std::fputs("usage: tgwatch unconnected|connected\n", stderr);
        std::fputs(monitorUsage(), stderr);
        return 2;
    }
    // Setup only asks on the terminal and stores the answers, so it returns before libcurl is set
    // up.
    if (name == QLatin1String("setup"))
        return runSetup();
    // Initialised before the first transport is made and cleaned up after the last is gone:
    // engines and transports are locals of the three functions called in between.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int code = 0;
    if (name == QLatin1String("watch"))
        code = watch();
    else if (name == QLatin1String("status"))
        code = status(json);
    else
        code = command(name == QLatin1String("connect"));
    curl_global_cleanup();
    return code;
}

} // namespace tgwatch
