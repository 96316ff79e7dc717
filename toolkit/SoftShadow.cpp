#include "toolkit/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <array>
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

// How a shadow's pixels are laid out: its whole size, the radius of each blur pass, and how
// many of its middle columns and rows repeat the one before them.
struct Layout {
    QSize pixels;
    int passRadius = 0;
    int extraColumns = 0;
    int extraRows = 0;
};

Layout layoutOf(QSizeF size, qreal radius, int blur, qreal devicePixelRatio)
{
    Layout layout;
    layout.pixels = ((size + QSizeF(2 * blur, 2 * blur)) * devicePixelRatio).toSize();
    layout.passRadius = std::max(1, int(std::lround(blur * devicePixelRatio / 3.0)));
    // Past the corners, the three passes' reach and the image's edge, every column (and row) of
    // the shadow is the same: only a core with one such column is blurred, then widened.
    const int margin = int(std::ceil((blur + radius) * devicePixelRatio)) + 3 * layout.passRadius + 1;
    layout.extraColumns = std::max(0, layout.pixels.width() - (2 * margin + 1));
    layout.extraRows = std::max(0, layout.pixels.height() - (2 * margin + 1));
    return layout;
}

QString cacheKey(QLatin1StringView kind, QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio)
{
    return u"talvor-shadow-%1-%2x%3-%4-%5-%6-%7"_s.arg(kind)
        .arg(size.width())
        .arg(size.height())
        .arg(radius)
        .arg(blur)
        .arg(color.rgba(), 0, 16)
        .arg(devicePixelRatio);
}

// The shadow of a `size` shape without its repeated columns and rows, kept in the pixmap
// cache under the size of the shape it shows.
QImage coreImage(QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio, const Layout &layout)
{
    return blurred(layout.pixels - QSize(layout.extraColumns, layout.extraRows),
                   size - QSizeF(layout.extraColumns, layout.extraRows) / devicePixelRatio, radius, blur,
                   layout.passRadius, color, devicePixelRatio);
}

QPixmap corePixmap(QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio, const Layout &layout)
{
    const QSizeF coreSize = size - QSizeF(layout.extraColumns, layout.extraRows) / devicePixelRatio;
    const QString key = cacheKey("core"_L1, coreSize, radius, blur, color, devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap core = QPixmap::fromImage(coreImage(size, radius, blur, color, devicePixelRatio, layout));
    core.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, core);
    return core;
}

// Whether `point` falls on a whole device pixel of the painter, with nothing but its pixel
// ratio scaling it.
bool onWholePixel(const QPainter &painter, QPointF point, qreal devicePixelRatio)
{
    const QTransform &device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != devicePixelRatio || device.m22() != devicePixelRatio)
        return false;
    const QPointF at = device.map(point);
    return at.x() == std::round(at.x()) && at.y() == std::round(at.y());
}

} // namespace

QPixmap pixmap(QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio)
{
    const QString key = cacheKey("whole"_L1, size, radius, blur, color, devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const Layout layout = layoutOf(size, radius, blur, devicePixelRatio);
    if (layout.pixels.isEmpty())
        return {};
    const QImage core = coreImage(size, radius, blur, color, devicePixelRatio, layout);
    QPixmap result = QPixmap::fromImage(layout.extraColumns || layout.extraRows
                                            ? stretched(core, layout.extraColumns, layout.extraRows)
                                            : core);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter &painter, const QRectF &shape, qreal radius, int blur, QPointF offset, const QColor &color,
           const QRectF &covered)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF topLeft = shape.topLeft() + offset - QPointF(blur, blur);
    const Layout layout = layoutOf(shape.size(), radius, blur, ratio);
    if (layout.pixels.isEmpty())
        return;
    if ((!layout.extraColumns && !layout.extraRows) || !onWholePixel(painter, topLeft, ratio)) {
        painter.drawPixmap(topLeft, pixmap(shape.size(), radius, blur, color, ratio));
        return;
    }
    // A large shadow is drawn from its core: the corners as they are, the middle column and row
    // stretched over the repeated ones. Each piece lands on whole pixels, as the whole shadow
    // would, and a picture of the core is all the cache keeps.
    const QPixmap core = corePixmap(shape.size(), radius, blur, color, ratio, layout);
    const int middleColumn = core.width() / 2;
    const int middleRow = core.height() / 2;
    // Per axis: where each of the three pieces begins in the core and in the whole shadow, in
    // device pixels, and how long it is in each.
    const auto pieces = [](int middle, int coreLength, int extra) {
        struct Piece {
            int from, at, coreLength, length;
        };
        return std::array<Piece, 3>{Piece{0, 0, middle, middle}, Piece{middle, middle, 1, extra + 1},
                                    Piece{middle + 1, middle + extra + 1, coreLength - middle - 1,
                                          coreLength - middle - 1}};
    };
    const auto columns = pieces(middleColumn, core.width(), layout.extraColumns);
    const auto rows = pieces(middleRow, core.height(), layout.extraRows);
    for (const auto &row : rows) {
        for (const auto &column : columns) {
            if (column.length <= 0 || row.length <= 0)
                continue;
            const QRectF target(topLeft + QPointF(column.at, row.at) / ratio, QSizeF(column.length, row.length) / ratio);
            if (covered.contains(target))
                continue;
            painter.drawPixmap(target, core, QRectF(column.from, row.from, column.coreLength, row.coreLength));
        }
    }
}

} // namespace talvor::SoftShadow
