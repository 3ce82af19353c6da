// Detect: the monitor captures the status page offline and online, the
// scans of both are paired, the user confirms the public address, and the
// marker texts are cut around it.
#include "wizard/twizard.h"

#include "ui_wizard.h"

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/lan_ip.h"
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

// How much of a capture the hidden text fields get; see setCapture.
constexpr qsizetype kCaptureShownInField = 64 * 1024;

// Notes whether the wizard has closed (close box, Cancel, Insert) since the
// watch began. Each Detect run has its own, so a run started inside the wait
// of another sees the same closing.
class ClosingWatch {
public:
    explicit ClosingWatch(QDialog *wizard)
        : m_connection(QObject::connect(wizard, &QDialog::finished, [this] { m_closed = true; }))
    {
    }
    ~ClosingWatch() { QObject::disconnect(m_connection); }
    ClosingWatch(const ClosingWatch &) = delete;
    ClosingWatch &operator=(const ClosingWatch &) = delete;

    bool closed() const { return m_closed; }

private:
    bool m_closed = false;
    QMetaObject::Connection m_connection;
};

// Runs the monitor once; false when Detect must end: the monitor could not
// be started (the user is told why), or the wizard was closed meanwhile.
// Closing the wizard ends the wait and the monitor with it: the modal run of
// the wizard cannot return while Detect still waits, and a monitor that
// never ends would otherwise keep the whole program blocked. Detect then
// ends quietly; the user asked for it.
bool capture(const QString &argument, const ClosingWatch &watch)
{
    const ChildRun run =
        monitor::runMonitor(argument, [&watch] { return watch.closed(); });
    if (!run.started)
        dialog::plain(QStringLiteral("Korvelin"), run.errorText);
    return run.started && !run.stopped && !watch.closed();
}

} // namespace

void TWizard::setCapture(bool offline, const QByteArray &text)
{
    (offline ? m_offlineText : m_onlineText) = text;
    // The bytes above are the capture; Detect works only on them. The hidden
    // fields get no more than its beginning: nobody sees them, and laying out
    // a capture of tens of megabytes as a text document takes seconds and
    // several times its size in memory.
    (offline ? ui->offline : ui->online)
        ->setPlainText(fromAnsi(QByteArrayView(text).first(qMin(text.size(), kCaptureShownInField))));
}

void TWizard::BitBtn1Click()
{
    const ClosingWatch watch(this);
    runHandler([this, &watch] {
        if (!dialog::warnOkAbort(LangText(QStringLiteral("Please make sure, that your router is currently offline!"),
                                          QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt offline ist!"))))
            return;

        TrellgateKey::writeString(monitor::kLanIpValue,
                                  monitor::buildLanIp(ui->Edit2->text(), ui->Edit3->text(), ui->Edit1->text()),
                                  true);
        IniProfile(monitor::kWizardProfileName)
            .writeString(monitor::kRouterSection, monitor::kStatusSiteKey, toAnsi(ui->Edit4->text()));

        if (!capture(monitor::kOfflineArgument, watch))
            return;
        if (!dialog::warnOkAbort(LangText(QStringLiteral("Please make sure, that your router is currently online!"),
                                          QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt online ist!"))))
            return;
        if (!capture(monitor::kOnlineArgument, watch))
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
