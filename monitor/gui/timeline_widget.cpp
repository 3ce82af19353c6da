/*
 * Paints the line's history as a bar and tells the time and state under the pointer. setTimeline()
 * only stores the data; painting and tooltips each compute the layout anew from it and the present
 * size, so both follow a resize and agree with each other. Layout positions count from the bar's
 * left edge, and barRect() is what turns them into widget positions.
 */
#include "monitor/gui/timeline_widget.h"

#include "lang/lang.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace korvelin::monitor {

namespace {

constexpr int kBarHeight = 22;
constexpr int kTickLength = 4;
constexpr int kSideMargin = 10;

} // namespace

TimelineWidget::TimelineWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimelineWidget::setTimeline(QList<HistoryEntry> entries, const QDateTime &end, int hours)
{
    m_entries = std::move(entries);
    m_end = end;
    m_hours = hours;
    update();
}

// At least one pixel wide even when the margins use up the widget, because event() divides by this
// width.
QRect TimelineWidget::barRect() const
{
    const int markRow = fontMetrics().height() + 4;
    return QRect(kSideMargin, markRow, std::max(1, width() - 2 * kSideMargin), kBarHeight);
}

// The label spacing is three digits wide for labels of two, which leaves a digit's gap. With
// digits of 7 pixels that is 21: a 280 pixel bar over 24 hours has 11.7 pixels an hour, so every
// second hour is labelled.
TimelineLayout TimelineWidget::currentLayout() const
{
    return layoutTimeline(m_entries, m_end.addSecs(-3600LL * m_hours), m_end, barRect().width(),
                          QTimeZone::systemTimeZone(),
                          fontMetrics().horizontalAdvance(QStringLiteral("000")));
}

QSize TimelineWidget::sizeHint() const
{
    return QSize(560, minimumSizeHint().height());
}

QSize TimelineWidget::minimumSizeHint() const
{
    const int line = fontMetrics().height();
    // From top to bottom: the address row with its gap (as in barRect()), the bar, the ticks, the
    // hour labels and 2 spare pixels. A line height of 16 gives 64.
    return QSize(300, line + 4 + kBarHeight + kTickLength + line + 2);
}

void TimelineWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect bar = barRect();
    const TimelineLayout layout = currentLayout();

    // No data: a pale bar with a thin frame.
    painter.fillRect(bar, palette().color(QPalette::AlternateBase));
    for (const TimelineBand &band : layout.bands)
        painter.fillRect(QRect(bar.left() + band.left, bar.top(), band.right - band.left, bar.height()),
                         lookColour(band.look));
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect() with a thin pen reaches one pixel beyond the rectangle's size, hence the -1.
    // Drawn after the bands, which would cover it.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));

    // Hours below the bar.
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().color(QPalette::WindowText));
    for (const TimelineTick &tick : layout.ticks) {
        const int x = bar.left() + tick.x;
        painter.drawLine(x, bar.bottom() + 1, x,
                         bar.bottom() + (tick.labelled ? kTickLength : kTickLength / 2));
        if (!tick.labelled)
            continue;
        const QString label = QStringLiteral("%1").arg(tick.hour, 2, 10, QLatin1Char('0'));
        const int labelWidth = metrics.horizontalAdvance(label);
        painter.drawText(x - labelWidth / 2, bar.bottom() + kTickLength + metrics.ascent() + 1, label);
    }

    // Address changes: a dark line through the bar, the address above it
    // where it does not run into a newer one.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    for (const TimelineMark &mark : layout.marks)
        painter.drawLine(bar.left() + mark.x, bar.top() - 3, bar.left() + mark.x, bar.bottom());
    // label.left is already a widget position, so the bar's left edge is not added again.
    for (const MarkLabel &label : markLabels(layout))
        painter.drawText(label.left, metrics.ascent(), QString::fromLatin1(layout.marks[label.mark].address));
}

QList<MarkLabel> TimelineWidget::markLabels(const TimelineLayout &layout) const
{
    QList<int> xs;
    QList<int> widths;
    for (const TimelineMark &mark : layout.marks) {
        xs << barRect().left() + mark.x;
        widths << fontMetrics().horizontalAdvance(QString::fromLatin1(mark.address));
    }
    // The whole widget's width is the limit, not the bar's, so labels may reach into the side
    // margins.
    return placeMarkLabels(xs, widths, width(), fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

bool TimelineWidget::event(QEvent *event)
{
    // The time and state under the pointer.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRect bar = barRect();
        if (!bar.contains(help->pos()) || !m_end.isValid()) {
            QToolTip::hideText();
            return true;
        }
        // In 64 bits, as a day's 86400000 ms times a pixel offset overflows 32. On a bar 540
        // pixels wide, offset 270 gives the end minus 12 hours.
        const qint64 span = 3600LL * 1000 * m_hours;
        const QDateTime at = m_end.addMSecs(-span + span * (help->pos().x() - bar.left()) / bar.width());
        QString text = at.toLocalTime().toString(QStringLiteral("HH:mm"));
        // Bands do not overlap, so at most one adds its state; where there is no data, the time
        // stands alone.
        for (const TimelineBand &band : currentLayout().bands) {
            if (help->pos().x() - bar.left() >= band.left && help->pos().x() - bar.left() < band.right)
                text += QStringLiteral(": ") + lookText(band.look);
        }
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace korvelin::monitor
