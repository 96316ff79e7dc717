#pragma once

#include "calendar/blocks/model/BlockDrag.h"
#include "calendar/blocks/view/BlockPictures.h"

#include <QPalette>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>

#include <functional>

namespace talvor {

// The picture of an event block as it rests (no hover, drag or drop highlight): what it shows
// and its drawing. A block draws its own from it, and a column prepares the pictures of a day
// before it shows that day, so that the block taking the day finds its picture kept.
namespace RestingBlock {

inline constexpr qreal cornerRadius = 7;

// Where a block of `frame` stands on whole pixels; neighbouring blocks keep their gap.
QRect placedRect(const QRectF &frame);

// A block's outline: `rect` with corners of `radius`.
QPainterPath rounded(const QRectF &rect, qreal radius);

// What the resting picture of the block of `inputs` shows, `size` px on screen at `pixelRatio`,
// drawn in `palette` and `font`, `dragging` or not: `frame` is its frame in the column,
// `timeRange` answers its item's times as labelled, asked only where the block is tall enough to
// show them. Its look is the item's (blockLook), and a reminder that can be marked done shows the
// completion mark.
BlockPictures::Key key(const BlockSpec &inputs, bool dragging, const BlockGeometry::Frame &frame,
                       const std::function<QString()> &timeRange, QSize size, qreal pixelRatio, const QPalette &palette,
                       const QFont &font);

// A picture drawn on any thread: its image, and the bottom of its title.
struct Drawn {
    QImage image;
    qreal titleBottom = 0;
};

// The picture `key` describes, drawn anew as an image: safe on any thread.
Drawn draw(const BlockPictures::Key &key);

// The picture `key` describes, drawn anew.
BlockPictures::Picture paint(const BlockPictures::Key &key);

// A batch of at least this many pictures is shared with the helper thread that draws pictures;
// a smaller one is drawn on the window's thread alone, for whom handing it over costs more.
inline constexpr qsizetype sharedBatch = 16;

// Has the helper thread that draws pictures start and write the texts of blocks in `font`,
// once, in the background: a thread's first texts load its own fonts and glyphs, which costs as
// much as a few pictures. A start never readies it: its fonts would cost the start's memory
// about 1 MiB, more than the few milliseconds it saves the first frame are worth; the first step
// to another day does, in the background, between frames.
void readyHelper(const QFont &font);
// Whether the helper has written those texts.
bool isHelperReady();

// The pictures `keys` describe, in their order, drawn anew and kept in `pictures`. A batch of
// sharedBatch or more is drawn at once by the window's thread and the helper, once the helper
// is ready; any other on the window's thread alone.
QList<BlockPictures::Picture> paintAll(const QList<BlockPictures::Key> &keys, BlockPictures &pictures);

} // namespace RestingBlock

} // namespace talvor
