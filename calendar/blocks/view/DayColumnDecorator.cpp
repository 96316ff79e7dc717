#include "calendar/blocks/view/DayColumnDecorator.h"

#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/view/Discard.h"
#include "calendar/model/CalendarViewModel.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

namespace talvor {
namespace {

QRect onPixels(const QRectF &rect)
{
    const int left = qRound(rect.left());
    const int top = qRound(rect.top());
    return QRect(left, top, qRound(rect.right()) - left, qRound(rect.bottom()) - top);
}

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
      m_blocks(fromColumn(std::move(services.blocks), context))
{
    ReminderDropArea::Options drop;
    drop.dayStart = [this] { return m_column.dayStart(); };
    drop.titleFor = [this](const QString &externalID) { return m_blocks.reminderTitle(externalID); };
    drop.onDrop = [this](const QString &externalID, Date time) { m_blocks.dropReminder(externalID, time); };
    drop.defaultMinutes = [this] { return m_blocks.defaultReminderMinutes(); };
    drop.calendar = m_calendar.calendar();
    m_drop = new ReminderDropArea(m_column, std::move(drop));
    connect(&m_calendar, &CalendarViewModel::selectedIDChanged, this, &DayColumnDecorator::followSelection);
    connect(&context.controller, &CanvasController::taskFocusChanged, this, &DayColumnDecorator::followTaskFocus);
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
    m_items = items;
    rebuild();
}

void DayColumnDecorator::rebuild()
{
    for (const QPointer<TravelTimeBar> &bar : std::as_const(m_bars))
        discard(bar);
    m_bars.clear();
    m_barItems.clear();
    // A block whose item stays takes the item as read again; the others go. An item's id is
    // costly to make, so each block's is made once here.
    QHash<QString, QPointer<EventBlockView>> previous;
    for (const QPointer<EventBlockView> &block : std::exchange(m_blockViews, {})) {
        if (!block)
            continue;
        const QString &id = block->itemID();
        if (previous.contains(id))
            discard(block);
        else
            previous.insert(id, block);
    }

    const Date dayStart = m_column.dayStart();
    const double width = m_column.width();
    for (const LaidOutItem &laidOut : std::as_const(m_items)) {
        if (const auto bar = m_blocks.travelBar(laidOut, dayStart, width)) {
            auto *view = new TravelTimeBar(bar->color, bar->minutes, &m_column);
            view->setGeometry(onPixels(bar->frame));
            view->show();
            m_bars.append(view);
            m_barItems.append(laidOut);
        }
    }
    for (const LaidOutItem &laidOut : std::as_const(m_items)) {
        const auto kept = previous.find(laidOut.item.id());
        if (kept != previous.end() && *kept && (*kept)->refill(m_blocks.spec(laidOut, dayStart, width))) {
            m_blockViews.append(*kept);
            previous.erase(kept);
            continue;
        }
        auto *block = new EventBlockView(m_blocks.spec(laidOut, dayStart, width), m_ghosts, m_motion, &m_column);
        m_drop->watch(*block);
        m_blockViews.append(block);
    }
    for (const QPointer<EventBlockView> &block : std::as_const(previous)) {
        if (block)
            discard(block);
    }
    // Over the bars, and the layout's upper layer over the rest.
    QList<qsizetype> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](qsizetype a, qsizetype b) { return m_items.at(a).zIndex < m_items.at(b).zIndex; });
    for (qsizetype index : std::as_const(order)) {
        m_blockViews.at(index)->raise();
        m_blockViews.at(index)->show();
    }
}

void DayColumnDecorator::place()
{
    const Date dayStart = m_column.dayStart();
    const double width = m_column.width();
    for (qsizetype index = 0; index < m_blockViews.size(); ++index) {
        if (EventBlockView *block = m_blockViews.at(index))
            block->setPlacement(m_blocks.placement(m_items.at(index), dayStart, width));
    }
    for (qsizetype index = 0; index < m_bars.size(); ++index) {
        const auto bar = m_blocks.travelBar(m_barItems.at(index), dayStart, width);
        if (TravelTimeBar *view = m_bars.at(index); view && bar)
            view->setGeometry(onPixels(bar->frame));
    }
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

void DayColumnDecorator::followTaskFocus()
{
    for (const QPointer<EventBlockView> &block : std::as_const(m_blockViews)) {
        if (block)
            block->setFocusState(m_blocks.focus(block->item()));
    }
}

} // namespace talvor
