#pragma once

#include "monitor/gui/timeline_layout.h"

#include <QWidget>

// The last hours of the line as coloured bands, address changes marked,
// hours labelled. Draws layoutTimeline()'s answer and nothing else.
namespace korvelin::monitor {

class TimelineWidget : public QWidget {
    Q_OBJECT

public:
    explicit TimelineWidget(QWidget *parent = nullptr);

    // The entries and the range's end ("now"); the range is `hours` long.
    void setTimeline(QList<HistoryEntry> entries, const QDateTime &end, int hours = 24);

    // The layout as drawn at the widget's present size (tests).
    TimelineLayout currentLayout() const;
    QRect barRect() const;
    // The marks whose address is written, and where (tests).
    QList<MarkLabel> markLabels(const TimelineLayout &layout) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<HistoryEntry> m_entries;
    QDateTime m_end;
    int m_hours = 24;
};

} // namespace korvelin::monitor
