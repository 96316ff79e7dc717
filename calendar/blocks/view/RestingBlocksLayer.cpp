#include "calendar/blocks/view/RestingBlocksLayer.h"

#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/canvas/CanvasScale.h"

#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace talvor {

RestingBlocksLayer::RestingBlocksLayer(QWidget &column) : QWidget(&column)
{
    setObjectName(u"calendar.block.resting"_qs);
    setMouseTracking(true);
    // Drags over it find the resting block under them; what it does not take goes to the
    // column, as the pointer's presses do.
    setAcceptDrops(true);
    setGeometry(column.rect());
    // Hidden until it has blocks: a column shown before its day's items are in shows no layer.
    hide();
    m_readying.setSingleShot(true);
    m_readying.setInterval(0);
    connect(&m_readying, &QTimer::timeout, this, &RestingBlocksLayer::readyPictures);
}

void RestingBlocksLayer::setBlocks(QList<QPointer<EventBlockView>> blocks)
{
    if (blocks == m_blocks)
        return;
    m_blocks = std::move(blocks);
    m_unready = 0;
    setVisible(!m_blocks.isEmpty());
    m_composition.drop();
    update();
}

QList<RestingComposition::Placed> RestingBlocksLayer::restingPictures(const QRect &area) const
{
    QList<RestingComposition::Placed> pictures;
    pictures.reserve(m_blocks.size());
    for (const QPointer<EventBlockView> &block : m_blocks) {
        if (block && block->rests() && block->geometry().intersects(area) && !block->size().isEmpty())
            pictures.append({block->restingPicture(), block->pos()});
    }
    return pictures;
}

void RestingBlocksLayer::compose()
{
    m_composition.compose(restingPictures(rect()));
}

qsizetype RestingBlocksLayer::drawLacking(qsizetype from, qsizetype most, const QRect &area)
{
    // The labels of the blocks' times are written in one locale, asked once.
    const CanvasScale::LabelBatch labels;
    QList<EventBlockView *> lacking;
    QList<BlockPictures::Key> keys;
    qsizetype at = from;
    for (; at < m_blocks.size() && keys.size() < most; ++at) {
        EventBlockView *block = m_blocks.at(at);
        if (!block || !block->rests() || block->size().isEmpty() || !block->geometry().intersects(area))
            continue;
        if (std::optional<BlockPictures::Key> key = block->findRestingPicture()) {
            lacking.append(block);
            keys.append(std::move(*key));
        }
    }
    QList<BlockPictures::Picture> drawn = RestingBlock::paintAll(keys, BlockPictures::shared());
    for (qsizetype i = 0; i < lacking.size(); ++i)
        lacking.at(i)->takeRestingPicture(std::move(keys[i]), std::move(drawn[i]));
    return at;
}

void RestingBlocksLayer::paintEvent(QPaintEvent *event)
{
    // Most of a column lies between blocks: nothing is begun where none is exposed.
    const QRect exposed = event->rect();
    drawLacking(0, m_blocks.size(), exposed);
    const QList<RestingComposition::Placed> pictures = restingPictures(exposed);
    m_paintedComposed = false;
    if (m_unready < m_blocks.size())
        m_readying.start();
    if (pictures.isEmpty())
        return;
    QPainter painter(this);
    m_paintedComposed = m_composition.paint(painter, pictures, exposed) && m_composition.composedCount() > 0;
    // Made for the step's paint, used or not by it: the columns shown keep no image.
    m_composition.drop();
}

void RestingBlocksLayer::readyPictures()
{
    // A slice short enough that a key or the pointer waits for it no longer than for a frame;
    // the pictures of a slice are drawn at once, half of them by the helper.
    static constexpr qint64 sliceNanoseconds = 4'000'000;
    static constexpr qsizetype atOnce = 2 * RestingBlock::sharedBatch;
    QElapsedTimer slice;
    slice.start();
    while (m_unready < m_blocks.size()) {
        m_unready = drawLacking(m_unready, atOnce, rect());
        if (m_unready < m_blocks.size() && slice.nsecsElapsed() >= sliceNanoseconds) {
            m_readying.start();
            return;
        }
    }
}

void RestingBlocksLayer::wakeAt(QPoint position)
{
    for (auto block = m_blocks.crbegin(); block != m_blocks.crend(); ++block) {
        if (*block && (*block)->rests() && (*block)->geometry().contains(position)) {
            (*block)->wake();
            return;
        }
    }
}

void RestingBlocksLayer::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        wakeAt(event->position().toPoint());
    event->ignore();
}

void RestingBlocksLayer::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken, so that the drag's moves come here until a woken block lies under them.
    wakeAt(event->position().toPoint());
    event->accept();
}

void RestingBlocksLayer::dragMoveEvent(QDragMoveEvent *event)
{
    wakeAt(event->position().toPoint());
    event->ignore();
}

} // namespace talvor
