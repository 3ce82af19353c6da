// Detect: the monitor captures the status page offline and online, the
// scans of both are paired, the user confirms the public address, and the
// marker texts are cut around it.
#include "wizard/twizard.h"

#include "ui_wizard.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/capture_failure.h"
#include "wizard/definition_proof.h"
#include "wizard/field_rules.h"
#include "wizard/marker_derivation.h"
#include "wizard/router_offer.h"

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

// While a capture runs the wizard shows that it works: a wait cursor, the
// Detect button disabled (a second run would only start the monitor again),
// and what it does in the status text. The close box and Cancel stay usable.
class CaptureBusy {
public:
    CaptureBusy(QWidget *wizard, QAbstractButton *detect, QLabel *status, const QString &text)
        : m_wizard(wizard), m_detect(detect), m_status(status), m_detectWasEnabled(detect->isEnabled())
    {
        m_wizard->setCursor(Qt::WaitCursor);
        m_detect->setEnabled(false);
        m_status->setText(text);
    }
    ~CaptureBusy()
    {
        m_status->clear();
        m_detect->setEnabled(m_detectWasEnabled);
        m_wizard->unsetCursor();
    }
    CaptureBusy(const CaptureBusy &) = delete;
    CaptureBusy &operator=(const CaptureBusy &) = delete;

private:
    QWidget *m_wizard;
    QAbstractButton *m_detect;
    QLabel *m_status;
    bool m_detectWasEnabled;
};

} // namespace

// Runs the monitor once; false when Detect must end: the monitor could not
// be started or could not capture the page (the user is told why, at once),
// or the wizard was closed meanwhile. Closing the wizard ends the wait and
// the monitor with it: the modal run of the wizard cannot return while
// Detect still waits, and a monitor that never ends would otherwise keep the
// whole program blocked. Detect then ends quietly; the user asked for it.
bool TWizard::capture(const QString &argument, const QString &captureFile,
                      const std::function<bool()> &closed)
{
    const bool offline = argument == monitor::kOfflineArgument;
    ChildRun run;
    {
        const CaptureBusy busy(
            this, ui->BitBtn1, ui->Label16,
            offline ? LangText(QStringLiteral("Capturing the status page (router offline)..."),
                               QStringLiteral("Die Statusseite wird abgerufen (Router offline)..."))
                    : LangText(QStringLiteral("Capturing the status page (router online)..."),
                               QStringLiteral("Die Statusseite wird abgerufen (Router online)...")));
        run = monitor::runMonitor(argument, closed);
    }
    if (!run.started) {
        dialog::plain(QStringLiteral("Korvelin"), run.errorText);
        return false;
    }
    if (run.stopped || closed())
        return false;
    const std::optional<QString> failure = wizard::captureFailureText(
        {run.exitCode, monitor::captureHeaderLines(captureFile)}, ui->Edit1->text(), ui->Edit4->text());
    if (failure) {
        dialog::error(*failure);
        offerRouterAnswer(closed);
        return false;
    }
    return true;
}

void TWizard::offerRouterAnswer(const std::function<bool()> &closed)
{
    struct Asking {
        std::mutex mutex;
        bool done = false;
        std::optional<monitor::RouterAnswer> answer;
    };
    const auto asking = std::make_shared<Asking>();
    {
        const CaptureBusy busy(this, ui->BitBtn1, ui->Label16,
                               LangText(QStringLiteral("Asking the router itself..."),
                                        QStringLiteral("Der Router wird selbst gefragt...")));
        if (m_routerAsk.joinable())
            m_routerAsk.join();
        m_routerAsk = std::thread([asking, ask = wizard::wizardRouterAsker()] {
            std::optional<monitor::RouterAnswer> answer = ask ? ask() : std::nullopt;
            const std::lock_guard lock(asking->mutex);
            asking->answer = std::move(answer);
            asking->done = true;
        });
        // The window stays responsive; closing it ends the wait, not the ask
        // (which ends by its own time limits).
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &loop, [&] {
            const std::lock_guard lock(asking->mutex);
            if (asking->done || closed())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    std::optional<monitor::RouterAnswer> answer;
    {
        const std::lock_guard lock(asking->mutex);
        if (!asking->done || closed())
            return;
        answer = asking->answer;
    }
    if (!answer)
        return;
    const std::optional<QString> question = wizard::routerOfferQuestion(*answer);
    if (!question || !dialog::confirm(*question))
        return;
    wizard::useRouterAnswer();
    dialog::notice(QStringLiteral("Korvelin"), wizard::routerOfferTakenText());
}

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
    const std::function<bool()> closed = [&watch] { return watch.closed(); };
    runHandler([this, &closed] {
        // Empty access data would overwrite the monitor's working settings
        // with nothing, and no capture could come of it.
        if (ui->Edit1->text().trimmed().isEmpty() || ui->Edit4->text().trimmed().isEmpty()) {
            dialog::error(LangText(
                QStringLiteral("Please enter the router's IP address and its status page first."),
                QStringLiteral(
                    "Bitte geben Sie zuerst die IP-Adresse des Routers und seine Statusseite ein.")));
            return;
        }
        if (!dialog::warnOkAbort(
                LangText(QStringLiteral("Please make sure, that your router is currently offline!"),
                         QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt offline ist!"))))
            return;

        TrellgateKey::writeString(
            monitor::kLanIpValue,
            monitor::buildLanIp(ui->Edit2->text(), ui->Edit3->text(), ui->Edit1->text()), true);
        IniProfile(monitor::kWizardProfileName)
            .writeString(monitor::kRouterSection, monitor::kStatusSiteKey, toAnsi(ui->Edit4->text()));

        if (!capture(monitor::kOfflineArgument, monitor::kOfflineCapture, closed))
            return;
        if (!dialog::warnOkAbort(
                LangText(QStringLiteral("Please make sure, that your router is currently online!"),
                         QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt online ist!"))))
            return;
        if (!capture(monitor::kOnlineArgument, monitor::kOnlineCapture, closed))
            return;

        setCapture(true, monitor::loadCapture(monitor::kOfflineCapture));
        setCapture(false, monitor::loadCapture(monitor::kOnlineCapture));

        OnlineIPs = MyGetIPs(m_onlineText);
        OfflineIPs = MyGetIPs(m_offlineText);

        // A capture without any dotted number.
        if (OnlineIPs.isEmpty()) {
            dialog::error(LangText(QStringLiteral("There was an error! Pleas check your entries."),
                                   QStringLiteral(
                                       "Es ist ein Fehler aufgetreten! Bitte überprüfen Sie Ihre Eingaben.")),
                          {DialogButton::Ok, DialogButton::Abort});
            offerRouterAnswer(closed);
            return;
        }

        const QList<wizard::Candidate> pairs = wizard::candidates(OfflineIPs, OnlineIPs);
        int chosen = pairs.isEmpty() ? kNotOffline : pairs.last().index;
        if (pairs.size() >= 2) {
            chosen = kNotConfirmed;
            for (const wizard::Candidate &pair : pairs) {
                // Without the blanks the scanner keeps in front of it.
                const QString address = fromAnsi(pair.address);
                if (dialog::confirm(
                        LangText(QStringLiteral("Is ") + address + QStringLiteral(" your current IP?"),
                                 QStringLiteral("Ist ") + address + QStringLiteral(" Ihre aktuelle IP?")))) {
                    chosen = pair.index;
                    break;
                }
            }
        }
        if (chosen == kNotOffline) {
            // No 0.0.0.0 where the address goes: the offline page may show
            // the place empty, as dashes or as a word. Such a pair is learned
            // from the text before the online address that the offline page
            // also holds, where the monitor's evaluation proves it.
            const QList<QByteArray> addresses = wizard::addressesWithoutZero(m_offlineText, m_onlineText);
            if (addresses.isEmpty() || m_offlineText.contains(wizard::kOfflineAddress.toByteArray())) {
                dialog::error(LangText(QStringLiteral("The router was not offline in the first step!"),
                                       QStringLiteral("Der Router war im ersten Schritt nicht offline!")));
                return;
            }
            QList<QPair<QByteArray, wizard::Markers>> learned;
            for (const QByteArray &address : addresses) {
                if (const std::optional<wizard::Markers> m =
                        wizard::markersWithoutZero(m_offlineText, m_onlineText, address))
                    learned.append({address, *m});
            }
            if (learned.isEmpty()) {
                dialog::error(wizard::notLearnableText());
                offerRouterAnswer(closed);
                return;
            }
            int pick = learned.size() == 1 ? 0 : -1;
            for (int i = 0; pick < 0 && i < learned.size(); ++i) {
                const QString shown = fromAnsi(learned[i].first);
                if (dialog::confirm(
                        LangText(QStringLiteral("Is ") + shown + QStringLiteral(" your current IP?"),
                                 QStringLiteral("Ist ") + shown + QStringLiteral(" Ihre aktuelle IP?"))))
                    pick = i;
            }
            if (pick < 0) {
                dialog::error(LangText(QStringLiteral("You have not pressed \"Yes\" on your IP!"),
                                       QStringLiteral("Sie haben bei Ihrer IP nicht auf \"Ja\" gedrückt!")));
                return;
            }
            showMarkers(learned[pick].second, learned[pick].first);
            return;
        }
        if (chosen == kNotConfirmed) {
            dialog::error(LangText(QStringLiteral("You have not pressed \"Yes\" on your IP!"),
                                   QStringLiteral("Sie haben bei Ihrer IP nicht auf \"Ja\" gedrückt!")));
            return;
        }

        // Where IsOnlineCheck is cut depends on what its field holds now.
        const QByteArray address = wizard::withoutLeadingBlanks(OnlineIPs.at(chosen));
        const wizard::Markers markers =
            wizard::deriveMarkers(m_offlineText, m_onlineText, address, int(ui->Edit8->text().size()));
        if (markers.noDefinition()) {
            const QString shown = fromAnsi(address);
            dialog::error(LangText(
                QStringLiteral("No definition can be made from these pages: nothing stands before the "
                               "address %1 that the monitor could find it by on both pages.")
                    .arg(shown),
                QStringLiteral("Aus diesen Seiten lässt sich keine Definition erstellen: vor der Adresse %1 "
                               "steht auf beiden Seiten nichts, woran der Monitor sie finden könnte.")
                    .arg(shown)));
            offerRouterAnswer(closed);
            return;
        }
        // The monitor's own evaluation reads both captures with the markers
        // before they are offered: a definition that reads the LAN address
        // (its block shown first with the same markup) is never inserted.
        const std::optional<wizard::Markers> proved =
            wizard::provedMarkers(m_offlineText, m_onlineText, address, markers);
        if (!proved) {
            dialog::error(wizard::unprovedText(address));
            offerRouterAnswer(closed);
            return;
        }
        showMarkers(*proved, address);
    });
}

void TWizard::showMarkers(const wizard::Markers &markers, const QByteArray &address)
{
    m_provedAddress = address;
    // Each change runs the field rules, in this order.
    ui->Edit5->setText(fromAnsi(markers.beforeIp));
    ui->Edit6->setText(fromAnsi(markers.afterIp));
    ui->Edit7->setText(fromAnsi(markers.notOnlineCheck));
    ui->Edit8->setText(fromAnsi(markers.isOnlineCheck));
    ui->PageControl1->setCurrentIndex(1);
}

} // namespace korvelin
