#include "shell/toolkit/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype row = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const qsizetype lineStep = horizontal ? row : 1;
    const qsizetype step = horizontal ? 1 : row;
    std::vector<int> alpha(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        QRgb *first = pixels + line * lineStep;
        for (int at = 0; at < length; ++at)
            alpha[size_t(at)] = qAlpha(first[at * step]);
        int sum = 0;
        for (int at = 0; at <= std::min(radius, length - 1); ++at)
            sum += alpha[size_t(at)];
        for (int at = 0; at < length; ++at) {
            first[at * step] = qRgba(0, 0, 0, sum / window);
            const int leaving = at - radius;
            const int entering = at + radius + 1;
            sum -= (leaving >= 0) ? alpha[size_t(leaving)] : 0;
            sum += (entering < length) ? alpha[size_t(entering)] : 0;
        }
    }
}

// The coloured shadow of a `shape` large shape `blur` px (logical) from the image's top left
// corner, in an image `pixels` large.
QImage blurred(QSize pixels, QSizeF shape, qreal radius, int blur, int passRadius, const QColor &color,
               qreal devicePixelRatio)
{
    // The colour is put in after blurring, so the blur works on opaque black.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), shape), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, passRadius, true);
        boxBlur(image, passRadius, false);
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// `core` widened by `extraColumns` copies of its middle column and heightened by `extraRows` copies
// of its middle row.
QImage stretched(const QImage &core, int extraColumns, int extraRows)
{
    const int middleColumn = core.width() / 2;
    const int middleRow = core.height() / 2;
    QImage image(core.width() + extraColumns, core.height() + extraRows, core.format());
    for (int y = 0; y < image.height(); ++y) {
        const int from = y <= middleRow ? y : std::max(middleRow, y - extraRows);
        const auto *source = reinterpret_cast<const QRgb *>(core.constScanLine(from));
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::memcpy(target, source, size_t(middleColumn) * sizeof(QRgb));
        std::fill_n(target + middleColumn, extraColumns + 1, source[middleColumn]);
        std::memcpy(target + middleColumn + extraColumns + 1, source + middleColumn + 1,
                    size_t(core.width() - middleColumn - 1) * sizeof(QRgb));
    }
    return image;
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
    const int passRadius = std::max(1, int(std::lround(blur * devicePixelRatio / 3.0)));
    // Past the corners, the three passes' reach and the image's edge, every column (and row) of
    // the shadow is the same: only a core with one such column is blurred, then widened.
    const int margin = int(std::ceil((blur + radius) * devicePixelRatio)) + 3 * passRadius + 1;
    const int extraColumns = std::max(0, pixels.width() - (2 * margin + 1));
    const int extraRows = std::max(0, pixels.height() - (2 * margin + 1));
    const QImage core = blurred(pixels - QSize(extraColumns, extraRows),
                                size - QSizeF(extraColumns, extraRows) / devicePixelRatio, radius, blur, passRadius,
                                color, devicePixelRatio);
    QPixmap result = QPixmap::fromImage(extraColumns || extraRows ? stretched(core, extraColumns, extraRows) : core);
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
