// Detect: the monitor captures the status page offline and online, the
// scans of both are paired, the user confirms the public address, and the
// marker texts are cut around it.
#include "wizard/twizard.h"

#include "ui_wizard.h"

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/field_rules.h"
#include "wizard/marker_derivation.h"

namespace korvelin {

namespace {

constexpr int kNotOffline = -1;
constexpr int kNotConfirmed = -2;

// Runs the monitor once; false (after telling the user why) when it could
// not be started.
bool capture(const QString &argument)
{
    const ChildRun run = monitor::runMonitor(argument);
    if (!run.started)
        dialog::plain(QStringLiteral("Korvelin"), run.errorText);
    return run.started;
}

} // namespace

void TWizard::setCapture(bool offline, const QByteArray &text)
{
    (offline ? m_offlineText : m_onlineText) = text;
    (offline ? ui->offline : ui->online)->setPlainText(fromAnsi(text));
}

void TWizard::BitBtn1Click()
{
    runHandler([this] {
        if (!dialog::warnOkAbort(LangText(QStringLiteral("Please make sure, that your router is currently offline!"),
                                          QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt offline ist!"))))
            return;

        TrellgateKey::writeString(monitor::kLanIpValue,
                                  wizard::buildLanIp(ui->Edit2->text(), ui->Edit3->text(), ui->Edit1->text()),
                                  true);
        IniProfile(QStringLiteral("TgWatch.ini"))
            .writeString(monitor::kRouterSection, monitor::kStatusSiteKey, toAnsi(ui->Edit4->text()));

        if (!capture(monitor::kOfflineArgument))
            return;
        if (!dialog::warnOkAbort(LangText(QStringLiteral("Please make sure, that your router is currently online!"),
                                          QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt online ist!"))))
            return;
        if (!capture(monitor::kOnlineArgument))
            return;

        setCapture(true, monitor::loadCapture(monitor::kOfflineCapture));
        setCapture(false, monitor::loadCapture(monitor::kOnlineCapture));

        OnlineIPs = MyGetIPs(m_onlineText);
        OfflineIPs = MyGetIPs(m_offlineText);

        if (OnlineIPs.first() == "Error") {
            dialog::error(LangText(QStringLiteral("There was an error! Pleas check your entries."),
                                   QStringLiteral("Es ist ein Fehler aufgetreten! Bitte überprüfen Sie Ihre Eingaben.")),
                          {DialogButton::Ok, DialogButton::Abort});
            return;
        }

        const QList<wizard::Candidate> pairs = wizard::candidates(OfflineIPs, OnlineIPs);
        int chosen = pairs.isEmpty() ? kNotOffline : pairs.last().index;
        if (pairs.size() >= 2) {
            chosen = kNotConfirmed;
            for (const wizard::Candidate &pair : pairs) {
                const QString address = fromAnsi(pair.address);
                if (dialog::confirm(LangText(QStringLiteral("Is ") + address + QStringLiteral(" your current IP?"),
                                             QStringLiteral("Ist ") + address + QStringLiteral(" Ihre aktuelle IP?")))) {
                    chosen = pair.index;
                    break;
                }
            }
        }
        if (chosen == kNotOffline) {
            dialog::error(LangText(QStringLiteral("The router was not offline in the first step!"),
                                   QStringLiteral("Der Router war im ersten Schritt nicht offline!")));
            return;
        }
        if (chosen == kNotConfirmed) {
            dialog::error(LangText(QStringLiteral("You have not pressed \"Yes\" on your IP!"),
                                   QStringLiteral("Sie haben bei Ihrer IP nicht auf \"Ja\" gedrückt!")));
            return;
        }

        // Where IsOnlineCheck is cut depends on what its field holds now.
        const wizard::Markers markers = wizard::deriveMarkers(
            m_offlineText, m_onlineText, OfflineIPs.at(chosen), OnlineIPs.at(chosen),
            int(ui->Edit8->text().size()));
        // Each change runs the field rules, in this order.
        ui->Edit5->setText(fromAnsi(markers.beforeIp));
        ui->Edit6->setText(fromAnsi(markers.afterIp));
        ui->Edit7->setText(fromAnsi(markers.notOnlineCheck));
        ui->Edit8->setText(fromAnsi(markers.isOnlineCheck));
        ui->PageControl1->setCurrentIndex(1);
    });
}

} // namespace korvelin
