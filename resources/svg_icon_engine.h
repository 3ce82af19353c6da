#pragma once

#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace korvelin::resources {

// An icon drawn from an SVG picture at the size it is asked for, and only
// then: a window shows a few of its many pictures at one size, so rendering
// every picture at every size up front would cost the start most of its
// time. The disabled mode uses a picture of its own when there is one.
// Renders are kept in the process-wide pixmap cache.
class SvgIconEngine : public QIconEngine {
public:
    SvgIconEngine(QString path, QString disabledPath, QList<QSize> sizes);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

private:
    QString pathFor(QIcon::Mode mode) const;

    QString m_path;
    QString m_disabledPath;
    QList<QSize> m_sizes;
};

// The picture as a pixmap of that size: the one drawn at build time where
// there is one (resources/prerendered.h), else rendered now.
QPixmap renderSvg(const QString &path, QSize size);

} // namespace korvelin::resources
