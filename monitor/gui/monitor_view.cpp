/*
 * Turns a MonitorView into the words that the tray and the status window show, so both say the
 * same. The functions keep no state; trayToolTip() puts its text together from the others and
 * leaves out lines it has nothing for.
 */
#include "monitor/gui/monitor_view.h"

#include "lang/lang.h"
#include "monitor/status_notes.h"

namespace korvelin::monitor {

QString viewStateText(const MonitorView &view)
{
    if (!view.polled)
        return LangText(QStringLiteral("checking..."), QStringLiteral("wird geprüft..."));
    return stateText(view.status.state);
}

QString viewAddressText(const MonitorView &view)
{
    return view.status.address.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(view.status.address);
}

QString viewSinceText(const MonitorView &view)
{
    // The dash suits the window's fixed row; trayToolTip() tests the same two conditions first and
    // drops its line instead.
    if (!view.polled || !view.status.since.isValid())
        return QStringLiteral("-");
    const QDateTime since = view.status.since.toLocalTime();
    // ISO order in English (no month-day guessing), the German order with dots.
    return since.toString(LangText(QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("dd.MM.yyyy HH:mm")));
}

QString trayToolTip(const MonitorView &view)
{
    QString text = kMonitorWindowTitle + QLatin1Char('\n') + viewStateText(view);
    if (!view.status.address.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(view.status.address);
    // Shown only after a poll, and on a line of its own.
    if (const QString meaning = addressMeaning(view.status); view.polled && !meaning.isEmpty())
        text += QLatin1Char('\n') + meaning;
    if (view.polled && view.status.since.isValid())
        text += QLatin1Char('\n') + LangText(QStringLiteral("since "), QStringLiteral("seit "))
            + viewSinceText(view);
    return text;
}

} // namespace korvelin::monitor
