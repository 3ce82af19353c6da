#pragma once

#include "wizard/ip_scanner.h"
#include "wizard/marker_derivation.h"
#include "wizard/wizard_start.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>
#include <thread>

namespace Ui {
class TWizard;
}

namespace korvelin {

// The wizard that builds a new router definition: the first page takes the
// router's address and status page and detects the address markers from an
// offline and an online capture; the second page completes the definition
// and inserts it into the catalogue. Created once, hidden; closing it only
// hides it, so its fields keep their texts between openings.
class TWizard : public QDialog {
    Q_OBJECT

public:
    // Runs the start-up reads itself.
    explicit TWizard(QWidget *parent = nullptr);
    // With the start-up reads made earlier (at the program's start).
    explicit TWizard(const WizardStart &start, QWidget *parent = nullptr);
    ~TWizard() override;

    // How the last opening ended: 0 nothing to report, 1 cancelled,
    // 2 a definition was inserted. The main window sets it to 0 before each
    // opening.
    int WizardResult = 0;

    // The dotted four-part numbers of a text, as Detect pairs them.
    static DottedAddresses MyGetIPs(const QByteArray &text);

    // The name of the definition the last Insert wrote, as typed.
    const QString &insertedName() const { return m_insertedName; }

    // The captures of the last Detect run, as loaded (line ends CR LF).
    const QByteArray &offlineText() const { return m_offlineText; }
    const QByteArray &onlineText() const { return m_onlineText; }

public slots:
    void Edit1Change();  // Detect rule, for Edit1 and Edit4
    void Edit5Change();  // duplicate name and Insert rule, for Edit5..Edit12
    void BitBtn1Click(); // Detect
    void BitBtn2Click(); // Cancel
    void BitBtn3Click(); // Insert

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const WizardStart &start);
    void fitCaptions();
    void restoreRouterAccess(const QString &lanIp);
    void setCapture(bool offline, const QByteArray &text);
    // The proved markers into the fields of the second page, which it shows;
    // `address` is the online address they were proved with.
    void showMarkers(const wizard::Markers &markers, const QByteArray &address);
    bool capture(const QString &argument, const QString &captureFile, const std::function<bool()> &closed);
    // Where the page cannot serve the monitor: asks the router itself and
    // offers its answer (wizard/router_offer.h).
    void offerRouterAnswer(const std::function<bool()> &closed);

    std::unique_ptr<Ui::TWizard> ui;
    QByteArray m_offlineText;
    QByteArray m_onlineText;
    // The online address the markers offered by Detect were proved with.
    QByteArray m_provedAddress;
    DottedAddresses OnlineIPs;
    DottedAddresses OfflineIPs;
    bool m_captionsFitted = false;
    QString m_insertedName;
    // The last ask of the router; bounded in time, joined before the next
    // one and when the wizard goes.
    std::thread m_routerAsk;
};

} // namespace korvelin
