/*
 * Shows a MonitorView and the last 24 hours in the status window, and reports the user's clicks as
 * signals. The constructor builds the widgets and draws an empty view; after that showView()
 * replaces the facts and setHistory() the timeline with its summary, each without the other. What
 * closing means depends on m_closingQuits: the window either hides and keeps taking views, or asks
 * for the program to end.
 */
#include "monitor/gui/monitor_window.h"

#include "monitor/status_notes.h"

#include "lang/lang.h"
#include "monitor/gui/line_look.h"
#include "monitor/gui/timeline_widget.h"
#include "platform/ansi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvelin::monitor {

namespace {

// The text can be selected with the mouse, so that an address or a reason can be copied.
QLabel *namedLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One legend entry: a small square of the band's colour and its words.
QWidget *legendEntry(const QColor &colour, const QString &text, QWidget *parent)
{
    // Layout and labels belong to the entry, and the entry to its parent, so nothing here needs
    // deleting by hand.
    auto *entry = new QWidget(parent);
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QPixmap swatch(12, 12);
    swatch.fill(colour);
    auto *square = new QLabel(entry);
    square->setPixmap(swatch);
    layout->addWidget(square);
    layout->addWidget(new QLabel(text, entry));
    return entry;
}

} // namespace

MonitorWindow::MonitorWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monitorWindow"));
    setWindowTitle(kMonitorWindowTitle);
    setWindowIcon(lookIcon(LineLook::Unknown));

    m_stateIcon = new QLabel(this);
    m_stateIcon->setObjectName(QStringLiteral("stateIcon"));
    m_state = namedLabel(QStringLiteral("stateLabel"), this);
    QFont big = m_state->font();
    big.setBold(true);
    // Scales the desktop's own size instead of setting a fixed one: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    m_state->setFont(big);
    m_reason = namedLabel(QStringLiteral("reasonLabel"), this);
    // A long reason grows downwards instead of widening the window.
    m_reason->setWordWrap(true);
    auto *stateText = new QVBoxLayout;
    stateText->addWidget(m_state);
    stateText->addWidget(m_reason);
    auto *header = new QHBoxLayout;
    header->addWidget(m_stateIcon, 0, Qt::AlignTop);
    header->addLayout(stateText, 1);

    m_address = namedLabel(QStringLiteral("addressLabel"), this);
    m_since = namedLabel(QStringLiteral("sinceLabel"), this);
    m_checked = namedLabel(QStringLiteral("checkedLabel"), this);
    m_router = namedLabel(QStringLiteral("routerLabel"), this);
    auto *facts = new QFormLayout;
    facts->addRow(LangText(QStringLiteral("WAN address:"), QStringLiteral("WAN-Adresse:")), m_address);
    facts->addRow(LangText(QStringLiteral("Since:"), QStringLiteral("Seit:")), m_since);
    facts->addRow(LangText(QStringLiteral("Last check:"), QStringLiteral("Zuletzt geprüft:")), m_checked);
    facts->addRow(LangText(QStringLiteral("Router:"), QStringLiteral("Router:")), m_router);

    auto *day =
        new QGroupBox(LangText(QStringLiteral("Last 24 hours"), QStringLiteral("Letzte 24 Stunden")), this);
    m_timeline = new TimelineWidget(day);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    auto *legend = new QHBoxLayout;
    for (LineLook look : {LineLook::Online, LineLook::Offline, LineLook::Unreachable, LineLook::Unknown,
                          LineLook::NotObserved})
        legend->addWidget(legendEntry(lookColour(look), lookText(look), day));
    // A new address is no look, so it has no lookColour() and its square takes the text colour.
    legend->addWidget(legendEntry(palette().color(QPalette::WindowText),
                                  LangText(QStringLiteral("new address"), QStringLiteral("neue Adresse")),
                                  day));
    legend->addStretch(1);
    m_share = namedLabel(QStringLiteral("shareLabel"), day);
    auto *dayLayout = new QVBoxLayout(day);
    dayLayout->addWidget(m_timeline);
    dayLayout->addLayout(legend);
    dayLayout->addWidget(m_share);

    m_note = namedLabel(QStringLiteral("noteLabel"), this);
    m_note->setWordWrap(true);
    // Takes no room until showView() brings a text.
    m_note->hide();

    m_connect = new QPushButton(LangText(QStringLiteral("&Connect"), QStringLiteral("&Verbinden")), this);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_disconnect = new QPushButton(LangText(QStringLiteral("&Disconnect"), QStringLiteral("&Trennen")), this);
    m_disconnect->setObjectName(QStringLiteral("disconnectButton"));
    m_autostart = new QCheckBox(
        LangText(QStringLiteral("Start with the &desktop"), QStringLiteral("Mit dem &Desktop starten")),
        this);
    m_autostart->setObjectName(QStringLiteral("autostartCheck"));
    m_settings =
        new QPushButton(LangText(QStringLiteral("S&ettings..."), QStringLiteral("&Einstellungen...")), this);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Gives the close button its first text, so the button must exist by now. The owner calls this
    // again with true when there is no tray.
    setClosingQuits(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_connect);
    buttons->addWidget(m_disconnect);
    buttons->addSpacing(12);
    buttons->addWidget(m_autostart);
    buttons->addStretch(1);
    buttons->addWidget(m_settings);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(facts);
    layout->addWidget(day);
    layout->addWidget(m_note);
    layout->addLayout(buttons);

    connect(m_connect, &QPushButton::clicked, this, &MonitorWindow::connectRequested);
    connect(m_disconnect, &QPushButton::clicked, this, &MonitorWindow::disconnectRequested);
    // Only the user's click: update() sets the box without asking again.
    connect(m_autostart, &QCheckBox::clicked, this, &MonitorWindow::autostartToggled);
    connect(m_settings, &QPushButton::clicked, this, &MonitorWindow::settingsRequested);
    // Goes through QWidget::close(), so closeEvent() decides for this button just as for the
    // window frame.
    connect(m_close, &QPushButton::clicked, this, &MonitorWindow::close);

    // Comes last because it writes to the widgets made above; until the engine reports, the rows
    // show dashes.
    showView(MonitorView());
}

// Flag and button text change together, so the button says what closing will do.
void MonitorWindow::setClosingQuits(bool quits)
{
    m_closingQuits = quits;
    m_close->setText(quits ? LangText(QStringLiteral("&Quit"), QStringLiteral("&Beenden"))
                           : LangText(QStringLiteral("&Close"), QStringLiteral("&Schließen")));
}

void MonitorWindow::showView(const MonitorView &view)
{
    // The same rule as in the tray: before the first poll the picture is Unknown, whatever state
    // the view holds.
    const LineLook look = view.polled ? lookOf(view.status.state) : LineLook::Unknown;
    const QIcon icon = lookIcon(look);
    m_stateIcon->setPixmap(icon.pixmap(32, 32));
    setWindowIcon(icon);
    m_state->setText(viewStateText(view));
    const QString details = statusDetails(view.status);
    m_reason->setText(details);
    // Without details the label is hidden, so no empty line stays under the state.
    m_reason->setVisible(!details.isEmpty());
    m_address->setText(viewAddressText(view));
    m_since->setText(viewSinceText(view));
    // Depends on the time alone and not on view.polled. Only the time of day is shown, as in
    // 18:40:05.
    m_checked->setText(view.status.checked.isValid()
                           ? view.status.checked.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                           : QStringLiteral("-"));
    // The brand is held as ANSI bytes and has to be converted before it is shown.
    m_router->setText(view.status.brand.isEmpty() ? QStringLiteral("-") : fromAnsi(view.status.brand));
    m_note->setText(view.note);
    m_note->setVisible(!view.note.isEmpty());
    m_connect->setEnabled(view.canConnect && !view.commandRunning);
    m_disconnect->setEnabled(view.canDisconnect && !view.commandRunning);
    m_autostart->setChecked(view.autostart);
}

void MonitorWindow::setHistory(const QList<HistoryEntry> &entries, const QDateTime &now)
{
    // Timeline and summary get the same entries and the same end, so the percentage fits the bands
    // above it.
    m_timeline->setTimeline(entries, now);
    m_share->setText(shareText(entries, now));
}

QString MonitorWindow::shareText(const QList<HistoryEntry> &entries, const QDateTime &now)
{
    // Over the time a monitor watched only: a machine that was off is
    // neither online nor offline.
    const QDateTime from = now.addSecs(-24 * 3600);
    const ObservedTime day = observedTime(entries, from, now);
    const std::optional<double> share = day.onlineShare();
    // No share means that no time was observed; that gets a sentence of its own, since 0 % would
    // claim that the line was down.
    if (!share)
        return LangText(QStringLiteral("Not observed in the last 24 hours."),
                        QStringLiteral("In den letzten 24 Stunden nicht beobachtet."));
    // Whole minutes, rounded down: 3930000 ms are 65.5 minutes, so 65, shown as "1 h 05 min". The
    // minutes are padded to two digits.
    const qint64 minutes = day.observedMs / 60000;
    const QString observed =
        QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    // One decimal, except close to either end, where it is dropped: a share of 0.994 gives 99.4,
    // 0.997 gives 100 and 0.003 gives 0. The locale follows the language of the texts, so German
    // gets a decimal comma.
    const QString percent = QLocale(LangText(QStringLiteral("en"), QStringLiteral("de")))
                                .toString(*share * 100.0, 'f', *share >= 0.995 || *share < 0.005 ? 0 : 1);
    // Both values go in with a single arg() call, so neither is searched for place markers again.
    return LangText(QStringLiteral("Online %1 % of the observed time (%2 of 24 h observed)."),
                    QStringLiteral("Online %1 % der beobachteten Zeit (%2 von 24 h beobachtet)."))
        .arg(percent, observed);
}

void MonitorWindow::closeEvent(QCloseEvent *event)
{
    if (m_closingQuits) {
        event->accept();
        // The application does not quit with its last window, so this signal is what ends the
        // program.
        emit quitRequested();
        return;
    }
    // The tray stays; the window comes back from its menu.
    event->ignore();
    // An ignored close event leaves the window on screen, so it has to be hidden here. The widgets
    // live on and keep taking views, ready for the next show.
    hide();
}

} // namespace korvelin::monitor
