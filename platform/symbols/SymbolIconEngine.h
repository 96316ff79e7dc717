#pragma once

#include <QColor>
#include <QIconEngine>

#include <optional>

namespace talvor {

// Draws a symbol at whatever size and pixel ratio an icon is asked for (each drawing kept in
// the pixmap cache).
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor primary, std::optional<QColor> secondary);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

private:
    QPixmap drawn(const QSize &size, qreal devicePixelRatio, QIcon::Mode mode) const;

    QString m_name;
    QColor m_primary;
    std::optional<QColor> m_secondary;
};

} // namespace talvor
