#include "calendar/blocks/view/DayColumnDecorator.h"

#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/blocks/view/RestingBlocksLayer.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/view/Discard.h"
#include "calendar/model/CalendarViewModel.h"
#include "calendar/model/UnchangedItems.h"
#include "links/model/LinksViewModel.h"
#include "planning/store/TravelTimeStore.h"

#include <QHash>
#include <QMouseEvent>

#include <algorithm>
#include <numeric>
#include <utility>

namespace talvor {
namespace {

QRectF frameInWindow(const QWidget &column)
{
    return QRectF(column.mapTo(column.window(), QPoint(0, 0)), QSizeF(column.size()));
}

DayColumnBlocks::Services fromColumn(DayColumnBlocks::Services services, const ColumnContext &context)
{
    DayColumnView *column = &context.column;
    services.columnFrame = [column] { return frameInWindow(*column); };
    services.isLeftOfGrid = context.isLeftOfGrid;
    return services;
}

} // namespace

DayColumnDecorator::DayColumnDecorator(const ColumnContext &context, Services services)
    : m_column(context.column),
      m_calendar(services.blocks.calendar),
      m_ghosts(services.ghosts),
      m_motion(services.motion),
      m_blocks(fromColumn(services.blocks, context)),
      m_resting(new RestingBlocksLayer(m_column))
{
    ReminderDropArea::Options drop;
    drop.dayStart = [this] { return m_column.dayStart(); };
    drop.titleFor = [this](const QString &externalID) { return m_blocks.reminderTitle(externalID); };
    drop.onDrop = [this](const QString &externalID, Date time) { m_blocks.dropReminder(externalID, time); };
    drop.defaultMinutes = [this] { return m_blocks.defaultReminderMinutes(); };
    drop.calendar = m_calendar.calendar();
    m_drop = new ReminderDropArea(m_column, std::move(drop));
    m_drop->watch(*m_resting);
    connect(&m_calendar, &CalendarViewModel::selectedIDChanged, this, &DayColumnDecorator::followSelection);
    connect(&context.controller, &CanvasController::taskFocusChanged, this, &DayColumnDecorator::followTaskFocus);
    if (const LinksViewModel *links = services.blocks.links)
        connect(links, &LinksViewModel::linksChanged, this, [this] { m_linksChanged = true; });
    if (const TravelTimeStore *travelTimes = services.blocks.travelTimes)
        connect(travelTimes, &TravelTimeStore::mapChanged, this, [this] { m_travelTimesChanged = true; });
}

DayColumnDecorator::~DayColumnDecorator()
{
    // The widgets go with the column; the drop target's callbacks must not outlive this.
    delete m_drop;
}

void DayColumnDecorator::setLayout(const QList<LaidOutItem> &items)
{
    // A preview left by an interrupted drag goes with the reload.
    m_drop->clearPreview();
    rebuild(items);
}

bool DayColumnDecorator::keepsAsItIs(const QList<LaidOutItem> &items)
{
    // The same layout handed again (a day that stays through a step) holds the objects its
    // blocks were built with: every block stays, unless one is dragged or pops. A drag begins
    // with a press on its block, and only the item scheduled just now pops: the other blocks
    // are not looked at.
    if (!items.isSharedWith(m_handed) || m_blockViews.size() != m_items.size())
        return false;
    m_pressed.removeIf([](const QPointer<EventBlockView> &block) { return !block; });
    if (std::any_of(m_pressed.begin(), m_pressed.end(),
                    [](const QPointer<EventBlockView> &block) { return block->drag().isDragging(); }))
        return false;
    const std::optional<QString> popping = m_calendar.recentlyScheduledID();
    return !popping ||
        std::none_of(m_blockViews.begin(), m_blockViews.end(), [&popping](const QPointer<EventBlockView> &block) {
            return !block || popping == block->itemID();
        });
}

bool DayColumnDecorator::eventFilter(QObject *watched, QEvent *event)
{
    auto *block = static_cast<EventBlockView *>(watched);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (!m_pressed.contains(block))
            m_pressed.append(block);
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
        // Another button let go during a drag leaves the drag going.
        m_pressed.removeOne(block);
    }
    return false;
}

void DayColumnDecorator::rebuild(const QList<LaidOutItem> &items)
{
    if (keepsAsItIs(items)) {
        followFocusIfChanged();
        if (std::exchange(m_travelTimesChanged, false) && rebuildBars(m_column.dayStart(), m_column.width()))
            stack();
        return;
    }
    m_handed = items;
    const QList<LaidOutItem> before = std::exchange(m_items, items);
    QList<QPointer<EventBlockView>> previousViews = std::exchange(m_blockViews, {});
    const Date dayStart = m_column.dayStart();
    const double width = m_column.width();
    const std::optional<QString> popping = m_calendar.recentlyScheduledID();
    // Every block takes its focus below, from its inputs or anew.
    noteFocusGiven();
    // Whether a block or bar came, went or was filled again: the drawing order is set anew.
    bool reordered = before.size() != m_items.size();

    // A block whose item comes back unchanged at the same place of the layout is kept as it
    // is, holding the objects it was built with; one that only just got scheduled pops again,
    // and a reload ends a drag.
    QList<bool> unchanged(m_items.size(), false);
    // The same layout handed again (a day that stays through a step) already holds the objects
    // its blocks were built with: left shared, not copied item by item.
    const bool sameLayout = items.isSharedWith(before);
    for (qsizetype index = 0; index < m_items.size() && index < before.size() && index < previousViews.size();
         ++index) {
        EventBlockView *block = previousViews.at(index);
        if (!block || block->drag().isDragging() || popping == block->itemID() ||
            (!sameLayout && !isUnchanged(before.at(index), m_items.at(index))))
            continue;
        unchanged[index] = true;
        if (!sameLayout)
            m_items[index] = before.at(index);
        block->setFocusState(m_blocks.focus(block->item()));
    }

    // The others take the item as read again if a block of its id is left (an item's id is
    // costly to make, so each block's is made once here), or get a new block.
    QHash<QString, QPointer<EventBlockView>> previous;
    for (qsizetype index = 0; index < previousViews.size(); ++index) {
        EventBlockView *block = previousViews.at(index);
        if (!block || (index < unchanged.size() && unchanged.at(index)))
            continue;
        const QString &id = block->itemID();
        if (previous.contains(id))
            discard(block);
        else
            previous.insert(id, block);
    }
    QList<qsizetype> fresh;
    for (qsizetype index = 0; index < m_items.size(); ++index) {
        if (unchanged.at(index)) {
            m_blockViews.append(previousViews.at(index));
            continue;
        }
        reordered = true;
        const LaidOutItem &laidOut = m_items.at(index);
        const auto found = previous.find(laidOut.id());
        if (found != previous.end() && *found && (*found)->refill(m_blocks.spec(laidOut, dayStart, width))) {
            m_blockViews.append(*found);
            previous.erase(found);
            continue;
        }
        m_blockViews.append(nullptr);
        fresh.append(index);
    }
    // Items without a block of their id take over the blocks of items that left (a column
    // moved to another day keeps its widgets); the rest get new blocks.
    QList<QPointer<EventBlockView>> spare = previous.values();
    for (qsizetype index : std::as_const(fresh)) {
        EventBlockView::Inputs inputs = m_blocks.spec(m_items.at(index), dayStart, width);
        EventBlockView *block = nullptr;
        while (!spare.isEmpty() && !block) {
            EventBlockView *candidate = spare.takeLast();
            // Asked first, so that the inputs are handed over rather than copied.
            if (candidate && candidate->takes(inputs) && candidate->takeOver(std::move(inputs), m_items.at(index).id()))
                block = candidate;
            else if (candidate)
                discard(candidate);
        }
        if (!block) {
            block = new EventBlockView(std::move(inputs), m_items.at(index).id(), m_ghosts, m_motion, &m_column);
            block->installEventFilter(this);
            m_drop->watch(*block);
            connect(block, &EventBlockView::restingAreaChanged, m_resting, qOverload<const QRect &>(&QWidget::update));
        }
        m_blockViews[index] = block;
    }
    for (const QPointer<EventBlockView> &block : std::as_const(spare)) {
        if (block)
            discard(block);
    }
    reordered = rebuildBars(dayStart, width) || reordered;
    if (reordered)
        stack();
}

QList<QPointer<EventBlockView>> DayColumnDecorator::stackingOrder() const
{
    // Over the bars, and the layout's upper layer over the rest.
    QList<qsizetype> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](qsizetype a, qsizetype b) { return m_items.at(a).zIndex < m_items.at(b).zIndex; });
    QList<QPointer<EventBlockView>> stacked;
    stacked.reserve(order.size());
    for (qsizetype index : std::as_const(order)) {
        if (m_blockViews.value(index))
            stacked.append(m_blockViews.at(index));
    }
    return stacked;
}

void DayColumnDecorator::stack()
{
    const QList<QPointer<EventBlockView>> stacked = stackingOrder();
    for (const QPointer<EventBlockView> &block : stacked) {
        block->setPaintedAtRest(!m_ownWidgets);
        if (m_ownWidgets) {
            block->raise();
            block->show();
        }
    }
    m_resting->setBlocks(m_ownWidgets ? QList<QPointer<EventBlockView>>() : stacked);
}

void DayColumnDecorator::keepBlockWidgets(bool keep)
{
    if (keep == m_ownWidgets)
        return;
    m_ownWidgets = keep;
    stack();
}

bool DayColumnDecorator::rebuildBars(Date dayStart, double width)
{
    // A bar that stays the same keeps its widget; the travel times may have changed meanwhile,
    // so every item's bar is worked out again.
    m_travelTimesChanged = false;
    QList<Bar> previous = std::exchange(m_bars, {});
    bool added = false;
    for (const LaidOutItem &laidOut : std::as_const(m_items)) {
        const std::optional<DayColumnBlocks::TravelBar> bar = m_blocks.travelBar(laidOut, dayStart, width);
        if (!bar)
            continue;
        const auto same = std::find_if(previous.begin(), previous.end(),
                                       [&bar](const Bar &kept) { return kept.view && kept.bar == *bar; });
        if (same != previous.end()) {
            m_bars.append({laidOut, *bar, std::exchange(same->view, nullptr)});
            continue;
        }
        auto *view = new TravelTimeBar(bar->color, bar->minutes, &m_column);
        view->stackUnder(m_resting);
        view->setGeometry(RestingBlock::placedRect(bar->frame));
        view->show();
        m_bars.append({laidOut, *bar, view});
        added = true;
    }
    for (const Bar &gone : std::as_const(previous)) {
        if (gone.view)
            discard(gone.view);
    }
    return added;
}

void DayColumnDecorator::place()
{
    m_resting->setGeometry(m_column.rect());
    const Date dayStart = m_column.dayStart();
    const double width = m_column.width();
    for (qsizetype index = 0; index < m_blockViews.size(); ++index) {
        if (EventBlockView *block = m_blockViews.at(index))
            block->setPlacement(m_blocks.placement(m_items.at(index), dayStart, width));
    }
    for (Bar &placed : m_bars) {
        const auto bar = m_blocks.travelBar(placed.item, dayStart, width);
        if (placed.view && bar) {
            placed.bar = *bar;
            placed.view->setGeometry(RestingBlock::placedRect(bar->frame));
        }
    }
}

void DayColumnDecorator::prepare(const QList<LaidOutItem> &items, Date dayStart)
{
    // The layout the column took once its pictures were drawn: they are put together for the step.
    if (items.isSharedWith(m_handed)) {
        m_resting->compose();
        return;
    }
    const double width = m_column.width();
    const qreal pixelRatio = m_column.devicePixelRatioF();
    // The blocks take the column's palette and font.
    const QPalette palette = m_column.palette();
    const QFont font = m_column.font();
    BlockPictures &pictures = BlockPictures::shared();
    // A day readied ahead comes after a step, never at a start: the helper that draws pictures
    // is readied for the paints after it.
    RestingBlock::readyHelper(font);
    const CanvasScale::LabelBatch labels;
    QList<BlockPictures::Key> lacking;
    for (const LaidOutItem &laidOut : items) {
        // The inputs the block that takes the item will have.
        const BlockSpec spec = m_blocks.spec(laidOut, dayStart, width);
        const BlockGeometry::Frame frame = BlockGeometry::frame(spec.item, spec.placement);
        const QSize size = RestingBlock::placedRect(frame.rect).size();
        if (size.isEmpty())
            continue;
        BlockPictures::Key key = RestingBlock::key(
            spec, false, frame,
            [&spec] {
                return CanvasScale::timeRangeLabel(spec.item.start(), spec.item.end(), spec.placement.calendar);
            },
            size, pixelRatio, palette, font);
        if (!pictures.find(key))
            lacking.append(std::move(key));
    }
    RestingBlock::paintAll(lacking, pictures);
}

QList<QPointer<TravelTimeBar>> DayColumnDecorator::travelBars() const
{
    QList<QPointer<TravelTimeBar>> bars;
    bars.reserve(m_bars.size());
    for (const Bar &bar : m_bars)
        bars.append(bar.view);
    return bars;
}

QList<QPointer<QWidget>> DayColumnDecorator::blocks() const
{
    QList<QPointer<QWidget>> widgets;
    widgets.reserve(m_blockViews.size());
    for (const QPointer<EventBlockView> &block : m_blockViews)
        widgets.append(block.data());
    return widgets;
}

void DayColumnDecorator::followSelection()
{
    const std::optional<QString> selected = m_calendar.selectedID();
    for (const QPointer<EventBlockView> &block : std::as_const(m_blockViews)) {
        if (block)
            block->setSelected(selected == block->itemID());
    }
}

void DayColumnDecorator::followFocusIfChanged()
{
    if (!m_linksChanged && m_blocks.contextReminderID() == m_focusGivenFor)
        return;
    followTaskFocus();
}

void DayColumnDecorator::noteFocusGiven()
{
    m_focusGivenFor = m_blocks.contextReminderID();
    m_linksChanged = false;
}

void DayColumnDecorator::followTaskFocus()
{
    noteFocusGiven();
    for (const QPointer<EventBlockView> &block : std::as_const(m_blockViews)) {
        if (block)
            block->setFocusState(m_blocks.focus(block->item()));
    }
}

} // namespace talvor
