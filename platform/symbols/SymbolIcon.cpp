#include "platform/symbols/SymbolIcon.h"

#include "platform/symbols/SymbolIconEngine.h"
#include "platform/symbols/SymbolLibrary.h"

#include <QPainter>
#include <QPixmapCache>

#include <bit>
#include <cmath>

namespace talvor {
namespace {

// One part of the symbol at `pixels`, every drawn pixel in `color` at its own coverage.
QImage tinted(const QString &name, SymbolLibrary::Part part, const QSize &pixels, const QColor &color)
{
    QImage layer = SymbolLibrary::shared().drawing(name, part, pixels);
    if (layer.isNull())
        return {};
    QPainter painter(&layer);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(layer.rect(), color);
    painter.end();
    return layer;
}

// The pixmap cache's key of a look. Built at every paint of every symbol button, so of whole
// numbers only: the ratio by its bits, the colours by their 32-bit values.
QString lookKey(const QString &name, const QSize &size, qreal devicePixelRatio, const QColor &primary,
                const std::optional<QColor> &secondary)
{
    return QStringLiteral("talvor-symbol/") + name + u'/' + QString::number(size.width()) + u'x' +
        QString::number(size.height()) + u'@' + QString::number(std::bit_cast<quint64>(devicePixelRatio), 16) + u'/' +
        QString::number(primary.rgba(), 16) + u'/' + (secondary ? QString::number(secondary->rgba(), 16) : QString());
}

// The pixels of `size` device-independent pixels at `devicePixelRatio`.
QSize devicePixels(const QSize &size, qreal devicePixelRatio)
{
    return {static_cast<int>(std::lround(size.width() * devicePixelRatio)),
            static_cast<int>(std::lround(size.height() * devicePixelRatio))};
}

} // namespace

bool SymbolIcon::has(const QString &name)
{
    return SymbolLibrary::shared().has(name);
}

QStringList SymbolIcon::names()
{
    return SymbolLibrary::shared().names();
}

QImage SymbolIcon::image(const QString &name, const QSize &size, qreal devicePixelRatio, const QColor &primary,
                         const std::optional<QColor> &secondary)
{
    const QSize pixels = devicePixels(size, devicePixelRatio);
    if (!has(name) || pixels.isEmpty() || !(devicePixelRatio > 0))
        return {};

    QImage result;
    if (secondary && SymbolLibrary::shared().hasLayers(name)) {
        result = tinted(name, SymbolLibrary::Part::SecondaryLayer, pixels, *secondary);
        const QImage front = tinted(name, SymbolLibrary::Part::PrimaryLayer, pixels, primary);
        QPainter painter(&result);
        painter.drawImage(0, 0, front);
    } else {
        result = tinted(name, SymbolLibrary::Part::Whole, pixels, primary);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

void SymbolIcon::prepare(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    const QSize pixels = devicePixels(size, devicePixelRatio);
    if (!pixels.isEmpty())
        SymbolLibrary::shared().prepare(name, SymbolLibrary::Part::Whole, pixels);
}

QPixmap SymbolIcon::pixmap(const QString &name, const QSize &size, qreal devicePixelRatio, const QColor &primary,
                           const std::optional<QColor> &secondary)
{
    // Buttons ask for their symbol at every paint: drawing and tinting it once per look is enough.
    const QString key = lookKey(name, size, devicePixelRatio, primary, secondary);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap drawn = QPixmap::fromImage(image(name, size, devicePixelRatio, primary, secondary));
    if (!drawn.isNull())
        QPixmapCache::insert(key, drawn);
    return drawn;
}

QIcon SymbolIcon::icon(const QString &name, const QColor &primary, const std::optional<QColor> &secondary)
{
    if (!has(name))
        return {};
    return QIcon(new SymbolIconEngine(name, primary, secondary));
}

} // namespace talvor
