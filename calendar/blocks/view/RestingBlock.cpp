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
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace talvor::RestingBlock {
namespace {

QColor desaturated(const QColor &color)
{
    float hue = 0, saturation = 0, value = 0, alpha = 0;
    color.getHsvF(&hue, &saturation, &value, &alpha);
    return QColor::fromHsvF(hue, saturation * 0.55f, value, alpha);
}

// The completion mark, drawn once for each colour and pixel ratio: the reminders of a list
// share their colour. Drawn on the threads that draw pictures, under a lock.
QImage completionMark(bool completed, const QColor &color, qreal pixelRatio)
{
    static std::mutex lock;
    static std::map<std::tuple<bool, QRgb, qreal>, QImage> marks;
    const std::tuple<bool, QRgb, qreal> key {completed, color.rgba(), pixelRatio};
    const std::lock_guard held(lock);
    if (const auto kept = marks.find(key); kept != marks.end())
        return kept->second;
    // A few colours at most.
    const QImage mark =
        SymbolIcon::image(completed ? u"checkmark.circle.fill"_qs : u"circle"_qs, QSize(12, 12), pixelRatio, color);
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
// as much as the block's text. The threads that draw pictures share them under a lock, which
// they do not hold while they draw one.
QImage background(const BlockPictures::Key &key)
{
    const BlockLook &style = key.look;
    const QColor base = baseOf(style);
    const Background wanted {key.size,          key.pixelRatio,     base.rgba64(),
                             style.fillOpacity, style.dashedBorder, style.opacity};
    // A day or two of busy columns' sizes.
    static std::mutex lock;
    static QCache<Background, QImage> kept(4 * 1024 * 1024);
    {
        const std::lock_guard held(lock);
        if (const QImage *found = kept.object(wanted))
            return *found;
    }
    QImage image(key.size * key.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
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
    const std::lock_guard held(lock);
    kept.insert(wanted, new QImage(image), qsizetype(image.sizeInBytes()));
    return image;
}

// The title of a block in `font`: struck out for a completed reminder.
QFont titleFont(const QFont &font, bool completed)
{
    QFont title = font;
    title.setPixelSize(13);
    title.setWeight(QFont::DemiBold);
    title.setStrikeOut(completed);
    return title;
}

// The times of a block in `font`.
QFont timeFont(const QFont &font)
{
    QFont small = font;
    small.setPixelSize(11);
    return small;
}

// The fonts of a block's texts, made on the thread that hands the block's picture to be drawn:
// a helper that made them from the key's font would read that font's data while the window's
// thread may be looking its face up.
struct TextFonts {
    QFont title;
    QFont time;
};

TextFonts textFonts(const BlockPictures::Key &key)
{
    return {titleFont(key.font, key.completed), timeFont(key.font)};
}

// Where the texts of the block of `key` stand: the column within its padding, from the top of
// its day down, and the title's part of it, right of the completion mark where it shows one.
struct TextColumn {
    QRectF column;
    QRectF title;
};

TextColumn textColumn(const BlockPictures::Key &key)
{
    const QRectF box(QPointF(0, 0), QSizeF(key.size));
    const qreal vertical = showsTimeRange(key.size) ? 4 : 1;
    QRectF column = box.adjusted(6, vertical, -6, -vertical);
    column.setTop(column.top() + key.cut);
    QRectF title = column;
    if (key.marked)
        title.setLeft(title.left() + 16);
    return {column, title};
}

// The line of the times of the block of `key`, below the bottom of its title.
QRectF timesLine(const BlockPictures::Key &key, qreal titleBottom)
{
    return QRectF(6, titleBottom + 1, key.size.width() - 12, 14);
}

// Draws what the block of `key` shows over its background on `painter`, whose device is the
// block's size, its texts in `fonts` as set on that device, its title down to `titleBottom`.
void paintOn(QPainter &painter, const BlockPictures::Key &key, const TextFonts &fonts, qreal titleBottom)
{
    const BlockLook &style = key.look;
    const QColor base = baseOf(style);
    // The hours lie on the text background; the text keeps its colour's hue and reads on the
    // fill as drawn.
    const QColor fill = ShellColors::withOpacity(base, style.fillOpacity);
    const QColor text = ShellColors::readableOn(style.whiteText ? QColor(Qt::white) : base,
                                                ShellColors::over(fill, key.palette.color(QPalette::Base)));
    const QRectF box(QPointF(0, 0), QSizeF(key.size));
    begin(painter, style);

    // The text column: the completion mark and the title, then the time range; it starts at
    // the top of the day for an item that began the day before.
    const TextColumn column = textColumn(key);
    if (key.marked) {
        painter.drawImage(QPointF(column.column.left(), column.column.top() + 2),
                          completionMark(key.completed, text, key.pixelRatio));
    }
    painter.setFont(fonts.title);
    painter.setPen(text);
    BlockText::drawWrapped(painter, column.title, key.title, key.titleLines);
    if (showsTimeRange(key.size)) {
        painter.setFont(fonts.time);
        BlockText::drawWrapped(painter, timesLine(key, titleBottom), key.timeRange, 1);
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
}

// The picture of `key` drawn with its texts in `fonts`. A block whose texts are all cut to
// nothing (a narrow one in a crowded hour), neither marked nor selected, is its background
// alone: it takes no painter, and shares the background's pixels.
Drawn drawIn(const BlockPictures::Key &key, const TextFonts &fonts)
{
    // A copy of the shared background, which a painter detaches.
    Drawn drawn {background(key), 0};
    // The fonts as a painter on the picture sets them, in which the texts are measured for it.
    const TextFonts onPicture {QFont(fonts.title, &drawn.image), QFont(fonts.time, &drawn.image)};
    const TextColumn column = textColumn(key);
    const BlockText::Extent title =
        BlockText::extentOf(onPicture.title, column.title.width(), key.title, key.titleLines);
    drawn.titleBottom = column.title.top() + title.height;
    const bool timesBlank = !showsTimeRange(key.size) ||
        BlockText::extentOf(onPicture.time, timesLine(key, drawn.titleBottom).width(), key.timeRange, 1).blank;
    if (title.blank && timesBlank && !key.marked && !key.selected)
        return drawn;
    QPainter painter(&drawn.image);
    paintOn(painter, key, onPicture, drawn.titleBottom);
    return drawn;
}

// The picture as the window shows it; the window's thread only.
BlockPictures::Picture shown(Drawn drawn)
{
    return {QPixmap::fromImage(std::move(drawn.image)), drawn.titleBottom};
}

// The thread that draws pictures beside the window's thread, made when the first step readies
// it. It ends with the application, and with it the text lines it kept for its fonts.
//
// One helper, whatever the machine: each costs about 1 MiB of its own (its fonts, their shaping
// tables and glyphs, the font files mapped again), for little: 48 busy pictures take about 1.5 ms
// on the window's thread alone, 1.1 ms with one helper, 0.85 ms with two and no less with three.
QThreadPool *painterPool = nullptr;

QThreadPool &painters()
{
    if (!painterPool) {
        painterPool = new QThreadPool;
        painterPool->setMaxThreadCount(1);
        // A thread made anew would load its fonts again inside a batch.
        painterPool->setExpiryTimeout(-1);
        qAddPostRoutine([] {
            delete painterPool;
            painterPool = nullptr;
        });
    }
    return *painterPool;
}

// Whether the helper wrote its first texts: a batch is shared with it only then, since the
// window's thread would wait for a helper that still loads its fonts.
std::atomic<bool> helperReady = false;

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

Drawn draw(const BlockPictures::Key &key)
{
    return drawIn(key, textFonts(key));
}

BlockPictures::Picture paint(const BlockPictures::Key &key)
{
    return shown(draw(key));
}

void readyHelper(const QFont &font)
{
    static bool started = false;
    if (std::exchange(started, true))
        return;
    // It writes the letters and figures of most titles and times in both fonts, each on a line
    // of its own: its glyphs load here (a few dozen KiB) rather than inside a batch that the
    // window's thread waits for.
    painters().start([fonts = std::vector<QFont> {titleFont(font, false), timeFont(font)}] {
        static const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 :-.,/()&' \u2013\u202F");
        QImage line(QSize(1000, 16), QImage::Format_ARGB32_Premultiplied);
        line.fill(Qt::transparent);
        QPainter painter(&line);
        for (const QFont &each : fonts) {
            painter.setFont(each);
            BlockText::drawWrapped(painter, QRectF(0, 0, line.width(), line.height()), letters, 1);
        }
        painter.end();
        helperReady.store(true, std::memory_order_release);
    });
}

bool isHelperReady()
{
    return helperReady.load(std::memory_order_acquire);
}

QList<BlockPictures::Picture> paintAll(const QList<BlockPictures::Key> &keys, BlockPictures &pictures)
{
    const qsizetype count = keys.size();
    std::vector<Drawn> drawn(static_cast<size_t>(count));
    std::vector<TextFonts> fonts;
    fonts.reserve(size_t(count));
    for (const BlockPictures::Key &key : keys)
        fonts.push_back(textFonts(key));
    std::atomic<qsizetype> next = 0;
    const auto drawSome = [&] {
        for (qsizetype at = next++; at < count; at = next++)
            drawn[size_t(at)] = drawIn(keys.at(at), fonts[size_t(at)]);
    };
    const bool shared = count >= sharedBatch && isHelperReady();
    // Owned by the helper's task as well: its release may still touch the semaphore after the
    // wait below has returned.
    const auto done = std::make_shared<QSemaphore>();
    if (shared) {
        painters().start([&drawSome, done] {
            drawSome();
            done->release();
        });
    }
    drawSome();
    if (shared)
        done->acquire();
    QList<BlockPictures::Picture> shownPictures;
    shownPictures.reserve(count);
    for (qsizetype at = 0; at < count; ++at) {
        shownPictures.append(shown(std::move(drawn[size_t(at)])));
        pictures.keep(keys.at(at), shownPictures.last());
    }
    return shownPictures;
}

} // namespace talvor::RestingBlock
