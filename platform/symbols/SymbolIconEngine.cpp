/*
 * Lets QIcon draw a symbol through SymbolIcon. Painting and pixmap requests both go through
 * `drawn`, which picks the colours for the mode; the on/off state is ignored.
 */
#include "platform/symbols/SymbolIconEngine.h"

#include "platform/symbols/SymbolIcon.h"

#include <QPaintDevice>
#include <QPainter>

namespace talvor {
namespace {

constexpr qreal kDisabledOpacity = 0.4;

QColor faded(QColor color)
{
    // Scales the colour's own alpha, so a half-transparent colour (0.5) ends at 0.2.
    color.setAlphaF(color.alphaF() * kDisabledOpacity);
    return color;
}

} // namespace

SymbolIconEngine::SymbolIconEngine(QString name, QColor primary, std::optional<QColor> secondary)
    : m_name(std::move(name)), m_primary(primary), m_secondary(secondary)
{
}

QPixmap SymbolIconEngine::drawn(const QSize &size, qreal devicePixelRatio, QIcon::Mode mode) const
{
    // Active and selected look like normal. Fading goes into the colours, which are part of the
    // cache key, so the disabled look is cached apart from the normal one.
    if (mode != QIcon::Disabled)
        return SymbolIcon::pixmap(m_name, size, devicePixelRatio, m_primary, m_secondary);
    return SymbolIcon::pixmap(m_name, size, devicePixelRatio, faded(m_primary),
                              m_secondary ? std::optional<QColor>(faded(*m_secondary)) : std::nullopt);
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // At ratio 2 a 16x16 rect gets a pixmap of 32x32 pixels, which keeps it sharp; without a
    // device the ratio falls back to 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, drawn(rect.size(), ratio, mode));
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    // At ratio 1.0 the pixmap has exactly `size` pixels.
    return drawn(size, 1.0, mode);
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Scalable; these are the sizes trays and menus commonly ask for.
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
}

QIconEngine *SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_name, m_primary, m_secondary);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("talvor-symbol");
}

} // namespace talvor
