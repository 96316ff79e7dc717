#include "calendar/blocks/view/RestingBlock.h"

#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/view/BlockText.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/ShellColors.h"

#include <QCache>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>
#include <tuple>

namespace talvor::RestingBlock {
namespace {

QColor desaturated(const QColor &color)
{
    float hue = 0, saturation = 0, value = 0, alpha = 0;
    color.getHsvF(&hue, &saturation, &value, &alpha);
    return QColor::fromHsvF(hue, saturation * 0.55f, value, alpha);
}

// The completion mark, drawn once for each colour and pixel ratio: the reminders of a list
// share their colour.
QPixmap completionMark(bool completed, const QColor &color, qreal pixelRatio)
{
    static std::map<std::tuple<bool, QRgb, qreal>, QPixmap> marks;
    const std::tuple<bool, QRgb, qreal> key {completed, color.rgba(), pixelRatio};
    if (const auto kept = marks.find(key); kept != marks.end())
        return kept->second;
    // A few colours at most; pixmaps go with the application.
    if (marks.empty())
        qAddPostRoutine([] { marks.clear(); });
    const QPixmap mark =
        SymbolIcon::pixmap(completed ? u"checkmark.circle.fill"_qs : u"circle"_qs, QSize(12, 12), pixelRatio, color);
    marks.emplace(key, mark);
    return mark;
}

// Whether a block of `size` shows its times below its title: a short one shows only its title.
bool showsTimeRange(QSize size)
{
    return size.height() >= BlockGeometry::compactBelow;
}

// A rounded corner of a few pixels lets bands of 32 lines stay on this thread.
constexpr int bandLines = 32;

// The block's colour as drawn.
QColor baseOf(const BlockLook &style)
{
    return style.desaturated ? desaturated(style.base) : style.base;
}

// What the fill and border of a block show.
struct Background {
    QSize size;
    qreal pixelRatio = 1;
    QRgba64 base;
    double fillOpacity = 0;
    bool dashedBorder = false;
    double opacity = 1;
    bool operator==(const Background &) const = default;
};

size_t qHash(const Background &background, size_t seed = 0)
{
    return qHashMulti(seed, background.size.width(), background.size.height(), quint64(background.base),
                      background.fillOpacity, background.dashedBorder, background.opacity);
}

// The painter's state every picture is drawn in.
void begin(QPainter &painter, const BlockLook &style)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(style.opacity);
}

// The fill and border of a block of `key`, drawn once for each size and look and copied into each
// picture: the blocks of a busy day share a few sizes and colours, and a rounded fill costs about
// as much as the block's text.
QPixmap background(const BlockPictures::Key &key)
{
    const BlockLook &style = key.look;
    const QColor base = baseOf(style);
    const Background wanted {key.size,          key.pixelRatio,     base.rgba64(),
                             style.fillOpacity, style.dashedBorder, style.opacity};
    // A day or two of busy columns' sizes; pixmaps go with the application.
    static QCache<Background, QPixmap> kept = [] {
        qAddPostRoutine([] { kept.clear(); });
        return QCache<Background, QPixmap>(4 * 1024 * 1024);
    }();
    if (const QPixmap *found = kept.object(wanted))
        return *found;
    QPixmap pixmap(key.size * key.pixelRatio);
    pixmap.setDevicePixelRatio(key.pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    begin(painter, style);
    // Everything drawn on it is drawn inside the outline (the text column keeps clear of the
    // corners), so no clip to the outline is needed: one would be rasterised for every picture.
    const QRectF box(QPointF(0, 0), QSizeF(key.size));
    const QPainterPath shape = rounded(box, cornerRadius);
    BandedPaint::paintInBands(
        painter, box,
        [&] {
            painter.fillPath(shape, ShellColors::withOpacity(base, style.fillOpacity));
            if (style.dashedBorder) {
                QPen dashed(base, 1.5, Qt::CustomDashLine, Qt::FlatCap);
                dashed.setDashPattern({4 / 1.5, 3 / 1.5});
                painter.setPen(dashed);
                painter.drawPath(rounded(box.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius - 0.75));
            }
        },
        bandLines);
    painter.end();
    kept.insert(wanted, new QPixmap(pixmap), qsizetype(pixmap.width()) * pixmap.height() * pixmap.depth() / 8);
    return pixmap;
}

// Draws what the block of `key` shows over its background on `painter`, whose device is the
// block's size; the bottom of its title.
qreal paintOn(QPainter &painter, const BlockPictures::Key &key)
{
    const BlockLook &style = key.look;
    const QColor base = baseOf(style);
    // The hours lie on the text background; the text keeps its colour's hue and reads on the
    // fill as drawn.
    const QColor fill = ShellColors::withOpacity(base, style.fillOpacity);
    const QColor text = ShellColors::readableOn(style.whiteText ? QColor(Qt::white) : base,
                                                ShellColors::over(fill, key.palette.color(QPalette::Base)));
    const QRectF box(QPointF(0, 0), QSizeF(key.size));
    const bool compact = !showsTimeRange(key.size);
    begin(painter, style);

    // The text column: the completion mark and the title, then the time range; it starts at
    // the top of the day for an item that began the day before.
    const qreal vertical = compact ? 1 : 4;
    QRectF content = box.adjusted(6, vertical, -6, -vertical);
    content.setTop(content.top() + key.cut);
    if (key.marked) {
        painter.drawPixmap(QPointF(content.left(), content.top() + 2),
                           completionMark(key.completed, text, key.pixelRatio));
        content.setLeft(content.left() + 16);
    }
    QFont titleFont = key.font;
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setStrikeOut(key.completed);
    painter.setFont(titleFont);
    painter.setPen(text);
    const qreal titleHeight = BlockText::drawWrapped(painter, content, key.title, key.titleLines);
    const QRectF titleRect(content.left(), content.top(), content.width(), titleHeight);
    if (!compact) {
        QFont small = key.font;
        small.setPixelSize(11);
        painter.setFont(small);
        BlockText::drawWrapped(painter, QRectF(box.left() + 6, titleRect.bottom() + 1, box.width() - 12, 14),
                               key.timeRange, 1);
    }
    if (key.selected) {
        BandedPaint::paintInBands(
            painter, box,
            [&] {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(Qt::white, 3));
                painter.drawPath(rounded(box.adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius - 1.5));
                painter.setPen(QPen(ShellColors::accent(key.palette), 2));
                painter.drawPath(rounded(box.adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2.5));
            },
            bandLines);
    }
    return titleRect.bottom();
}

} // namespace

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRect placedRect(const QRectF &frame)
{
    const int left = qRound(frame.left());
    const int top = qRound(frame.top());
    return QRect(left, top, qRound(frame.right()) - left, qRound(frame.bottom()) - top);
}

BlockPictures::Key key(const BlockSpec &inputs, bool dragging, const BlockGeometry::Frame &frame,
                       const std::function<QString()> &timeRange, QSize size, qreal pixelRatio, const QPalette &palette,
                       const QFont &font)
{
    const PlannedItem::ReminderCase *reminder = inputs.item.asReminder();
    const bool marked = reminder && inputs.onToggleComplete;
    return BlockPictures::Key {size,
                               pixelRatio,
                               blockLook(inputs.item, inputs.focus, dragging, inputs.isEmphasized),
                               palette,
                               font,
                               inputs.item.title(),
                               showsTimeRange(size) ? timeRange() : QString(),
                               reminder && reminder->reminder->isCompleted(),
                               marked,
                               inputs.isSelected,
                               frame.titleLines,
                               std::max(0.0, -frame.rect.top())};
}

BlockPictures::Picture paint(const BlockPictures::Key &key)
{
    BlockPictures::Picture picture;
    // A copy of the shared background, which the painter detaches.
    picture.pixmap = background(key);
    QPainter painter(&picture.pixmap);
    picture.titleBottom = paintOn(painter, key);
    return picture;
}

BlockPictures::Picture picture(const BlockPictures::Key &key, BlockPictures &pictures)
{
    if (std::optional<BlockPictures::Picture> kept = pictures.find(key))
        return std::move(*kept);
    BlockPictures::Picture drawn = paint(key);
    pictures.keep(key, drawn);
    return drawn;
}

} // namespace talvor::RestingBlock
