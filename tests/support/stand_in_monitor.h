#pragma once

#include "support/test_environment.h"

#include "monitor/monitor_contract.h"

#include <QByteArray>
#include <QFile>

namespace korvelin::testing {

// The real stand-in monitor (build/tools/tgwatch) in the environment's
// Windows directory, reading the same registry store as this process, for
// as long as the object lives.
class StandInMonitor {
public:
    explicit StandInMonitor(const TestEnvironment &env) : m_savedConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        const QString built = qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
        m_installed = QFile::copy(built, env.windowsFile(monitor::kExecutableName));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.configDir()));
    }
    ~StandInMonitor() { qputenv("XDG_CONFIG_HOME", m_savedConfig); }
    StandInMonitor(const StandInMonitor &) = delete;
    StandInMonitor &operator=(const StandInMonitor &) = delete;

    bool installed() const { return m_installed; }

private:
    QByteArray m_savedConfig;
    bool m_installed = false;
};

} // namespace korvelin::testing
