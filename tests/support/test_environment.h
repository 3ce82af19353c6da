#pragma once

#include "monitor/monitor_contract.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "support/scripted_dialogs.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace korvelin::testing {

// What KORVELIN_UPLOAD_HOST holds in tests unless a test sets it.
extern const char *const kNowhereUploadHost;

// Before QApplication: offscreen platform, private XDG directories, no
// WINDIR from the caller's shell.
void prepareTestProcess();
// After QCoreApplication, in a test without windows: resources and
// application name. (A window test prepares the whole program instead.)
void initTestApplication();

// Makes a box that no TestEnvironment scripts end the test at once, with its
// text, instead of waiting for a user who never comes.
void failOnUnscriptedDialogs();

// A shell that records what it was asked to open. With canOpen false it
// stands for a system without a program for it (no xdg-open).
class RecordingShell : public Shell {
public:
    bool open(const QString &documentOrUrl) override
    {
        opened.append(documentOrUrl);
        return canOpen;
    }
    QStringList opened;
    bool canOpen = true;
};

// Everything one test touches, fresh and empty, and undone when the object
// goes: a program directory, a Windows directory ($WINDIR), a registry store,
// scripted dialogs, a recording shell and a monitor that is not running.
// Create one per test function (a member that init() resets, or a local).
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString programDir() const { return m_programDir; }
    QString windowsDir() const { return m_windowsDir; }
    QString programFile(const QString &name) const { return joinPath(m_programDir, name); }
    QString windowsFile(const QString &name) const { return joinPath(m_windowsDir, name); }
    // Where this environment's registry store lies: a child process sees the
    // same key with XDG_CONFIG_HOME set to it.
    QString configDir() const { return m_configDir; }

    ScriptedDialogs &dialogs() { return m_dialogs; }
    RecordingShell &shell() { return m_shell; }

    // What the running check answers while this environment lives.
    void setMonitorRunning(bool running);

    // The file that stands for the registry key Software\Orvane\Trellgate.
    QString registryFile() const;
    void removeRegistryKey() const;

    static void writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);

private:
    QTemporaryDir m_root;
    QString m_programDir;
    QString m_windowsDir;
    QString m_configDir;
    QByteArray m_previousWindir;
    QByteArray m_previousConfigHome;
    ScriptedDialogs m_dialogs;
    RecordingShell m_shell;
    std::unique_ptr<ScopedProgramDirectory> m_programGuard;
    std::unique_ptr<ScopedDialogs> m_dialogsGuard;
    std::unique_ptr<ScopedShell> m_shellGuard;
    std::unique_ptr<monitor::ScopedRunningCheck> m_runningGuard;
};

} // namespace korvelin::testing
