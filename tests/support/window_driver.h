#pragma once

// Drives windows the way a user does: controls found by object name, list
// entries clicked where they are drawn.

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

namespace korvelin::testing {

template <typename T>
T *control(QWidget &window, const QString &name)
{
    T *child = window.findChild<T *>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}

// Object names are plain ASCII.
template <typename T>
T *control(QWidget &window, const char *name)
{
    return control<T>(window, QString::fromLatin1(name));
}

inline QString controlText(QWidget &window, const QString &name)
{
    if (auto *label = window.findChild<QLabel *>(name))
        return label->text();
    return control<QAbstractButton>(window, name)->text();
}

inline void click(QWidget &window, const QString &buttonName)
{
    QTest::mouseClick(control<QAbstractButton>(window, buttonName), Qt::LeftButton);
}

// Shows the window so that its list has laid out its entries.
inline bool showWindow(QWidget &window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

inline QPoint entryCentre(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    if (!item)
        qFatal("no list entry %d", row);
    list->scrollToItem(item);
    return list->visualItemRect(item).center();
}

inline void clickEntry(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entryCentre(list, row));
}

inline void doubleClickEntry(QListWidget *list, int row)
{
    const QPoint at = entryCentre(list, row);
    // A real double click starts with a press that selects the entry.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A point of the list below its last entry, where no entry is drawn.
inline QPoint emptySpot(QListWidget *list)
{
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    QPoint spot(last.center().x(), last.bottom() + 8);
    if (!list->viewport()->rect().contains(spot) || list->indexAt(spot).isValid())
        spot = QPoint(list->viewport()->width() - 3, list->viewport()->height() - 3);
    return spot;
}

} // namespace korvelin::testing
