#include "support/test_environment.h"

#include "resources/raw_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace korvelin::testing {

namespace {

bool g_monitorRunning = false;

bool fakeRunningCheck()
{
    return g_monitorRunning;
}

QString processScratchDir()
{
    // Lives until the process ends; holds the XDG directories of this run.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korvelin-test-XXXXXX"));
    return dir.path();
}

} // namespace

const char *const kNowhereUploadHost = "127.0.0.1:9";

void prepareTestProcess()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString scratch = processScratchDir();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch + QStringLiteral("/cache")));
    // The monitor's history, hook output, status and lock.
    qputenv("XDG_STATE_HOME", QFile::encodeName(scratch + QStringLiteral("/state")));
    QDir().mkpath(scratch + QStringLiteral("/runtime"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch + QStringLiteral("/runtime")));
    qunsetenv("WINDIR");
    // An upload that a test forgets to point at its own server must not
    // look up the real host: port 9 on this machine refuses at once.
    qputenv("KORVELIN_UPLOAD_HOST", kNowhereUploadHost);
    // A monitor a test starts never searches the machine's own network for
    // its router; the tests of the router's own answer search the network
    // namespace they made, or ask a gateway on 127.0.0.1 by its address.
    qputenv("TGWATCH_ROUTER_INTERFACE", "none");
}

void initTestApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvelin"));
    resources::init();
    failOnUnscriptedDialogs();
}

void failOnUnscriptedDialogs()
{
    class Unscripted : public Dialogs {
    public:
        DialogButton messageBox(const QString &title, const QString &text, DialogIcon,
                                const QList<DialogButton> &) override
        {
            qFatal("A box was shown outside a TestEnvironment, so nothing answers it: %s: %s",
                   qUtf8Printable(title), qUtf8Printable(text));
        }
        std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &,
                                        int) override
        {
            qFatal("An input box was shown outside a TestEnvironment, so nothing answers it: %s: %s",
                   qUtf8Printable(title), qUtf8Printable(prompt));
        }
    };
    static Unscripted unscripted;
    installDialogs(unscripted);
}

TestEnvironment::TestEnvironment() : m_root(QDir::tempPath() + QStringLiteral("/korvelin-env-XXXXXX"))
{
    if (!m_root.isValid())
        qFatal("cannot create a temporary directory");
    m_programDir = m_root.filePath(QStringLiteral("program"));
    m_windowsDir = m_root.filePath(QStringLiteral("windows"));
    m_configDir = m_root.filePath(QStringLiteral("config"));
    for (const QString &dir : {m_programDir, m_windowsDir, m_configDir})
        QDir().mkpath(dir);

    m_previousWindir = qgetenv("WINDIR");
    qputenv("WINDIR", QFile::encodeName(m_windowsDir));
    // The key's store is found where QSettings puts it: under the
    // environment's own configuration directory.
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configDir));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir);

    g_monitorRunning = false;
    m_programGuard = std::make_unique<ScopedProgramDirectory>(m_programDir);
    m_dialogsGuard = std::make_unique<ScopedDialogs>(m_dialogs);
    m_shellGuard = std::make_unique<ScopedShell>(m_shell);
    m_runningGuard = std::make_unique<monitor::ScopedRunningCheck>(&fakeRunningCheck);
}

TestEnvironment::~TestEnvironment()
{
    m_runningGuard.reset();
    m_shellGuard.reset();
    m_dialogsGuard.reset();
    m_programGuard.reset();
    g_monitorRunning = false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       processScratchDir() + QStringLiteral("/config"));
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    if (m_previousWindir.isEmpty())
        qunsetenv("WINDIR");
    else
        qputenv("WINDIR", m_previousWindir);
}

void TestEnvironment::setMonitorRunning(bool running)
{
    g_monitorRunning = running;
}

QString TestEnvironment::registryFile() const
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                     QStringLiteral("Trellgate"))
        .fileName();
}

void TestEnvironment::removeRegistryKey() const
{
    QFile::remove(registryFile());
}

void TestEnvironment::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

QByteArray TestEnvironment::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace korvelin::testing
