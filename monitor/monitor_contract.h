#pragma once

#include "platform/scoped_override.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What this tool and the Trellgate-Monitor share: where the monitor lives,
// how it is recognised as running, its profile and captures, and the
// registry values both use.
namespace korvelin::monitor {

#ifdef Q_OS_WIN
inline const QString kExecutableName = QStringLiteral("tgwatch.exe");
#else
inline const QString kExecutableName = QStringLiteral("tgwatch");
#endif

// The profile, opened by bare name so that the INI service finds it in the
// Windows directory. Names compare without regard to case.
inline const QString kProfileName = QStringLiteral("Tgwatch.ini");
// The same file as the wizard names it (its messages show it so).
inline const QString kWizardProfileName = QStringLiteral("TgWatch.ini");
inline constexpr char kRouterSection[] = "Trellgate";
inline constexpr char kDirectSection[] = "Direct";
inline constexpr char kStatusSiteKey[] = "StatusSite";

inline const QString kOfflineCapture = QStringLiteral("tgwatch_unc.txt");
inline const QString kOnlineCapture = QStringLiteral("tgwatch_con.txt");
inline const QString kOfflineArgument = QStringLiteral("unconnected");
inline const QString kOnlineArgument = QStringLiteral("connected");

// Values of the registry key Software\Orvane\Trellgate.
inline const QString kLanIpValue = QStringLiteral("LanIP");
inline const QString kVersionValue = QStringLiteral("Version");
inline const QString kNewSelection = QStringLiteral("NewSelection");
inline const QString kToolVersionValue = QStringLiteral("Korvelin");

// Our monitor carries this text, followed by a blank and its version, in
// its executable: Korvelin replaces only a monitor that carries it (an
// older build of ours), never a foreign one.
inline constexpr char kMonitorBuildMark[] = "KORVELIN-MONITOR-BUILD";

// The version an executable's mark names; nothing for a foreign program.
std::optional<QList<int>> monitorBuildVersion(const QByteArray &executable);

// The full path of the monitor's executable in the Windows directory.
QString executablePath();

// Whether the monitor runs. On Windows the monitor is found by its
// top-level window (class "TApplication", title "Trellgate - Monitor");
// elsewhere by a process running its executable.
bool isRunning();

// Replaces the running check for the guard's lifetime (tests).
class ScopedRunningCheck : public ScopedOverride<bool (*)()> {
public:
    using Check = bool (*)();
    explicit ScopedRunningCheck(Check check);
};

} // namespace korvelin::monitor
