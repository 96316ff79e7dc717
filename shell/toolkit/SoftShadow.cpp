#include "shell/toolkit/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>
#include <vector>

namespace talvor::SoftShadow {
namespace {

using namespace Qt::StringLiterals;

// One pass of a box blur of `radius` over an image of black at varying alpha, along rows when
// `horizontal`, else along columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<int> alpha(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int at) -> QRgb & {
            const int x = horizontal ? at : line;
            const int y = horizontal ? line : at;
            return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
        };
        for (int at = 0; at < length; ++at)
            alpha[size_t(at)] = qAlpha(pixel(at));
        int sum = 0;
        for (int at = -radius; at <= radius; ++at)
            sum += (at >= 0 && at < length) ? alpha[size_t(at)] : 0;
        for (int at = 0; at < length; ++at) {
            pixel(at) = qRgba(0, 0, 0, sum / window);
            const int leaving = at - radius;
            const int entering = at + radius + 1;
            sum -= (leaving >= 0) ? alpha[size_t(leaving)] : 0;
            sum += (entering < length) ? alpha[size_t(entering)] : 0;
        }
    }
}

} // namespace

QPixmap pixmap(QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio)
{
    const QString key = u"talvor-shadow-%1x%2-%3-%4-%5-%6"_s.arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    const QSize pixels = ((size + QSizeF(2 * blur, 2 * blur)) * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    // The colour is put in after blurring, so the blur works on opaque black.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(blur, blur), size), radius, radius);
        painter.fillPath(shape, Qt::black);
    }
    const int passRadius = std::max(1, int(std::lround(blur * devicePixelRatio / 3.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, passRadius, true);
        boxBlur(image, passRadius, false);
    }
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter &painter, const QRectF &shape, qreal radius, int blur, QPointF offset, const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap shadow = pixmap(shape.size(), radius, blur, color, ratio);
    painter.drawPixmap(shape.topLeft() + offset - QPointF(blur, blur), shadow);
}

} // namespace talvor::SoftShadow
