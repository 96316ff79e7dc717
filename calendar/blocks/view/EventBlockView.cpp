#include "calendar/blocks/view/EventBlockView.h"

#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/canvas/CanvasScale.h"

#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "platform/desktop/PlainToolTip.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace talvor {
namespace {

using Strip = BlockDrag::Strip;

QString editText()
{
    return localized(u"Изменить…", u"Edit…");
}

QString returnText()
{
    return localized(u"Вернуть в список", u"Return to list");
}

// A block that rests is hidden while its column paints it: to accessibility it shows where it
// is painted.
class BlockAccessible : public QAccessibleWidget {
public:
    explicit BlockAccessible(EventBlockView *block) : QAccessibleWidget(block) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (paintedByColumn()) {
            state.invisible = false;
            state.offscreen = false;
        }
        return state;
    }

    // The block's name is its item's title, its description "calendar.block.<focus>".
    QString text(QAccessible::Text kind) const override
    {
        const auto *block = static_cast<const EventBlockView *>(widget());
        if (kind == QAccessible::Name)
            return block->item().title();
        if (kind == QAccessible::Description)
            return u"calendar.block."_qs + focusName(block->focusState());
        return QAccessibleWidget::text(kind);
    }

    QRect rect() const override
    {
        if (!paintedByColumn())
            return QAccessibleWidget::rect();
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }

private:
    bool paintedByColumn() const
    {
        const auto *block = static_cast<const EventBlockView *>(widget());
        return block->rests() && block->parentWidget() && block->parentWidget()->isVisible();
    }
};

QAccessibleInterface *blockAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(EventBlockView::staticMetaObject.className()) && object && object->isWidgetType())
        return new BlockAccessible(static_cast<EventBlockView *>(object));
    return nullptr;
}

} // namespace

EventBlockView::EventBlockView(Inputs inputs, QString itemID, GhostBox *ghosts, Motion &motion, QWidget *parent)
    : QWidget(parent),
      m_inputs(std::move(inputs)),
      m_itemID(std::move(itemID)),
      m_ghosts(ghosts),
      m_motion(motion),
      m_drag(m_inputs.item, m_inputs.placement, std::move(m_inputs.handlers), ghosts,
             [this] { return m_motion.reduceMotion(); })
{
    static const bool accessible = (QAccessible::installFactory(blockAccessible), true);
    Q_UNUSED(accessible);
    followInputs();
    m_popping = m_inputs.popsOnAppear;
    setAttribute(Qt::WA_Hover);
    if (m_inputs.item.asReminder() && m_inputs.onToggleComplete) {
        m_completion = new QToolButton(this);
        m_completion->setObjectName(u"calendar.block.complete"_qs);
        m_completion->setAutoRaise(true);
        m_completion->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_qs);
        m_completion->setAccessibleName(localized(u"Выполнено", u"Done"));
        m_completion->setFixedSize(22, 22);
        connect(m_completion, &QToolButton::clicked, this, [this] {
            // The write marks the reminder the block holds done at once: the block shows it.
            const QPointer<EventBlockView> self(this);
            m_inputs.onToggleComplete();
            if (self)
                refresh();
        });
    }
    setGeometry(placedRect());
}

void EventBlockView::followInputs()
{
    // The title and the focus reach the tooltip and accessibility when they ask for them (event,
    // the accessible interface): a start makes hundreds of blocks and a day step hands many to
    // other items, and few are asked. Setting them on the widget would make each block's
    // accessible object and tell the toolkit of a change, with no tool listening.
    setObjectName(u"calendar.block."_qs + m_itemID);
    m_timeRange.reset();
    setAcceptDrops(acceptsContextDrops());
}

void EventBlockView::tellTools(QAccessible::Event change)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent told(this, change);
    QAccessible::updateAccessibility(&told);
}

const QString &EventBlockView::timeRange() const
{
    if (!m_timeRange)
        m_timeRange =
            CanvasScale::timeRangeLabel(m_inputs.item.start(), m_inputs.item.end(), m_inputs.placement.calendar);
    return *m_timeRange;
}

bool EventBlockView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), plainToolTip(m_inputs.item.title()), this);
    return true;
}

bool EventBlockView::refill(Inputs inputs)
{
    QString itemID = inputs.item.id();
    return itemID == m_itemID && adopt(std::move(inputs), std::move(itemID));
}

bool EventBlockView::takeOver(Inputs inputs, const QString &itemID)
{
    return adopt(std::move(inputs), itemID);
}

bool EventBlockView::takes(const Inputs &inputs) const
{
    const bool marked = inputs.item.asReminder() && inputs.onToggleComplete;
    return marked == (m_completion != nullptr) && !m_press && !m_drag.isDragging();
}

bool EventBlockView::adopt(Inputs inputs, QString itemID)
{
    if (!takes(inputs))
        return false;
    // Assistive tools that keep the block's name and description hear that they changed.
    const bool renamed = inputs.item.title() != m_inputs.item.title();
    const bool refocused = inputs.focus != m_inputs.focus;
    m_inputs = std::move(inputs);
    m_itemID = std::move(itemID);
    m_drag = BlockDrag(m_inputs.item, m_inputs.placement, std::move(m_inputs.handlers), m_ghosts,
                       [this] { return m_motion.reduceMotion(); });
    followInputs();
    if (renamed)
        tellTools(QAccessible::NameChanged);
    if (refocused)
        tellTools(QAccessible::DescriptionChanged);
    placeAt(placedRect());
    // A resting block learns where it stands in the window as it shows or is pressed.
    if (!rests())
        updateGlobalFrame();
    refresh();
    readyPicture();
    if (m_inputs.popsOnAppear) {
        // The new item pops as it comes on screen; a resting block shows itself for it.
        m_popped = false;
        m_popping = true;
        if (isVisible())
            pop();
    }
    // A block left shown after a drag that ended elsewhere rests again.
    followRest();
    return true;
}

EventBlockView::~EventBlockView()
{
    m_drag.cancel();
}

QRect EventBlockView::placedRect() const
{
    return RestingBlock::placedRect(frame());
}

void EventBlockView::setPlacement(const BlockGeometry::Placement &placement)
{
    m_inputs.placement = placement;
    m_drag.setPlacement(placement);
    m_timeRange.reset();
    m_pictureStale = true;
    placeAt(placedRect());
}

void EventBlockView::placeAt(const QRect &rect)
{
    const QRect before = geometry();
    setGeometry(rect);
    if (rests() && rect != before) {
        Q_EMIT restingAreaChanged(before);
        Q_EMIT restingAreaChanged(rect);
    }
}

void EventBlockView::refresh()
{
    m_pictureStale = true;
    if (rests())
        Q_EMIT restingAreaChanged(geometry());
    else
        update();
}

bool EventBlockView::isBusy() const
{
    // A reminder's completion button is a widget of its own: the keyboard and screen readers
    // reach it only while its block shows.
    return m_completion || m_hovered || m_press || m_drag.isDragging() || m_dropHighlight.isShown() || m_popping;
}

void EventBlockView::followRest()
{
    if (!m_paintedAtRest)
        return;
    const bool busy = isBusy();
    if (busy != isHidden())
        return;
    setVisible(busy);
    Q_EMIT restingAreaChanged(geometry());
}

void EventBlockView::setPaintedAtRest(bool painted)
{
    if (painted == m_paintedAtRest)
        return;
    m_paintedAtRest = painted;
    if (painted) {
        followRest();
    } else if (isHidden()) {
        show();
        Q_EMIT restingAreaChanged(geometry());
    }
}

void EventBlockView::wake()
{
    if (!rests())
        return;
    show();
    Q_EMIT restingAreaChanged(geometry());
}

void EventBlockView::setSelected(bool selected)
{
    if (selected == m_inputs.isSelected)
        return;
    m_inputs.isSelected = selected;
    refresh();
}

void EventBlockView::setFocusState(BlockFocus focus)
{
    if (focus == m_inputs.focus)
        return;
    m_inputs.focus = focus;
    tellTools(QAccessible::DescriptionChanged);
    refresh();
}

BlockLook EventBlockView::look() const
{
    return blockLook(m_inputs.item, m_inputs.focus, m_drag.isDragging(), m_inputs.isEmphasized);
}

QStringList EventBlockView::menuEntries() const
{
    QStringList entries {editText()};
    if (m_drag.handlers().onReturnToList)
        entries.append(returnText());
    return entries;
}

QPointF EventBlockView::windowPoint(QPointF local) const
{
    return QPointF(mapTo(window(), local.toPoint())) + (local - local.toPoint());
}

void EventBlockView::updateGlobalFrame()
{
    m_drag.setGlobalFrame(QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size())));
}

void EventBlockView::moveEvent(QMoveEvent *event)
{
    updateGlobalFrame();
    QWidget::moveEvent(event);
}

void EventBlockView::resizeEvent(QResizeEvent *event)
{
    updateGlobalFrame();
    if (m_completion)
        m_completion->move(2, frame().height() < BlockGeometry::compactBelow ? 0 : 2);
    QWidget::resizeEvent(event);
}

void EventBlockView::showEvent(QShowEvent *event)
{
    // The pointer's moves without a button reach the block once it shows: a block that rests
    // from the start, as most do, never tells the toolkit it follows them.
    setMouseTracking(true);
    updateGlobalFrame();
    QWidget::showEvent(event);
    if (m_inputs.popsOnAppear && !m_popped)
        pop();
}

void EventBlockView::pop()
{
    m_popped = true;
    m_popping = true;
    // Grown from the frame it has at each step, so a new placement meanwhile is kept.
    const auto scaled = [this](qreal scale) {
        const QRect placed = placedRect();
        const int width = qRound(placed.width() * scale);
        return QRect(placed.x() - (width - placed.width()) / 2, placed.top(), width, qRound(placed.height() * scale));
    };
    if (!m_motion.reduceMotion())
        setGeometry(scaled(popScale));
    m_motion.animate(
        this, popScale, 1.0, popMilliseconds, Motion::bouncySpring(),
        [this, scaled](const QVariant &value) { setGeometry(scaled(value.toReal())); },
        [this] {
            setGeometry(placedRect());
            m_popping = false;
            // Not inside the show that may have started the pop.
            QMetaObject::invokeMethod(this, &EventBlockView::followRest, Qt::QueuedConnection);
        });
}

const QPixmap &EventBlockView::restingPicture()
{
    // The block as it rests is drawn once into a picture and shown from it until something it
    // shows changes; a step of the week moves most blocks without changing them, and the blocks
    // it hands to other items often show what was shown before. What the block holds marks the
    // picture stale as it changes (refresh, setPlacement); what the toolkit gives it is
    // compared here, cheaply: its key is made and looked up only when one of them changed.
    // A reminder's completion is compared too: it is written on the object the block holds,
    // from anywhere in the program, and the reload after keeps the block as it is.
    if (std::optional<BlockPictures::Key> key = findRestingPicture()) {
        BlockPictures::Picture drawn = RestingBlock::paintAll({*key}, BlockPictures::shared()).takeFirst();
        takeRestingPicture(std::move(*key), std::move(drawn));
    }
    return m_picture.pixmap;
}

std::optional<BlockPictures::Key> EventBlockView::findRestingPicture()
{
    if (hasRestingPicture())
        return std::nullopt;
    BlockPictures::Key key = RestingBlock::key(
        m_inputs, m_drag.isDragging(), m_drag.frame(), [this] { return timeRange(); }, size(), devicePixelRatioF(),
        palette(), font());
    if (m_picture.pixmap.isNull() || !(key == m_pictureKey)) {
        std::optional<BlockPictures::Picture> kept = BlockPictures::shared().find(key);
        if (!kept)
            return key;
        m_picture = std::move(*kept);
    }
    m_pictureKey = std::move(key);
    m_pictureStale = false;
    return std::nullopt;
}

void EventBlockView::takeRestingPicture(BlockPictures::Key key, BlockPictures::Picture picture)
{
    m_picture = std::move(picture);
    m_pictureKey = std::move(key);
    m_pictureStale = false;
}

bool EventBlockView::hasRestingPicture() const
{
    const PlannedItem::ReminderCase *reminder = m_inputs.item.asReminder();
    return !m_pictureStale && !m_picture.pixmap.isNull() && size() == m_pictureKey.size &&
        devicePixelRatioF() == m_pictureKey.pixelRatio && palette().isCopyOf(m_pictureKey.palette) &&
        font() == m_pictureKey.font && (reminder && reminder->reminder->isCompleted()) == m_pictureKey.completed;
}

void EventBlockView::readyPicture()
{
    // A column readied for the next day hands it its blocks between keys: their pictures are
    // found then, and the step only paints them.
    if (rests() && !size().isEmpty())
        restingPicture();
}

void EventBlockView::paintEvent(QPaintEvent *)
{
    if (size().isEmpty())
        return;
    const BlockLook style = look();
    const QRectF box = QRectF(rect());
    QPainter painter(this);
    painter.drawPixmap(0, 0, restingPicture());
    // The grabber, only where it stays clear of the title.
    const QRectF grabber(box.center().x() - 13, box.bottom() - 6, 26, 4);
    const bool grabs = (m_hovered || m_drag.isDragging()) && grabber.top() > m_picture.titleBottom;
    if (!grabs && !m_dropHighlight.isShown())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(style.opacity);
    painter.setClipPath(RestingBlock::rounded(box, cornerRadius));
    if (grabs) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::green);
        painter.drawRoundedRect(grabber, 2, 2);
    }
    m_dropHighlight.paint(painter, box, cornerRadius, ShellColors::green);
}

void EventBlockView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The grid may have scrolled since the block was placed: the ghost starts where it is now.
    updateGlobalFrame();
    m_press = Press {BlockDrag::stripAt(event->position().y(), height(), m_inputs.placement.handleHeight),
                     event->position(), windowPoint(event->position()), false};
    followRest();
    event->accept();
}

void EventBlockView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press) {
        // The edges that resize say so under the pointer.
        const Strip strip = BlockDrag::stripAt(event->position().y(), height(), m_inputs.placement.handleHeight);
        if (strip == Strip::Middle)
            unsetCursor();
        else
            setCursor(Qt::SizeVerCursor);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF location = windowPoint(event->position());
    const QPointF translation = location - m_press->window;
    if (!m_press->started && !BlockDrag::hasStarted(m_press->strip, translation))
        return;
    m_press->started = true;
    if (m_press->strip == Strip::Middle)
        m_drag.moveChanged(location, translation);
    else
        m_drag.resizeChanged(m_press->strip, event->position().y() - m_press->local.y());
    refresh();
}

void EventBlockView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    const Press press = *m_press;
    m_press.reset();
    if (!press.started) {
        if (press.strip == Strip::Middle && m_inputs.onSelect)
            m_inputs.onSelect();
        followRest();
        return;
    }
    const QPointF location = windowPoint(event->position());
    if (press.strip == Strip::Middle) {
        // The column may replace this block while a link is made: the drag finishes on its own.
        QCoro::Task<> ending = m_drag.moveEnded(location, location - press.window);
        Q_UNUSED(ending);
    } else {
        m_drag.resizeEnded(press.strip, event->position().y() - press.local.y());
    }
    refresh();
    followRest();
}

void EventBlockView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_inputs.onOpen)
        m_inputs.onOpen();
}

void EventBlockView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void EventBlockView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
    followRest();
}

void EventBlockView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const QColor tint = ShellColors::primary(palette());
    menu.addAction(SymbolIcon::icon(u"pencil"_qs, tint), editText(), this, [this] {
        if (m_inputs.onOpen)
            m_inputs.onOpen();
    });
    if (m_drag.handlers().onReturnToList)
        menu.addAction(SymbolIcon::icon(u"arrow.uturn.left"_qs, tint), returnText(), this,
                       [this] { m_drag.handlers().onReturnToList(); });
    menu.exec(event->globalPos());
}

bool EventBlockView::enterContextDrag(const QMimeData &data, const QObject *source)
{
    const bool takes = acceptsContextDrops() && source && data.hasFormat(ContextDrag::contentType);
    m_dropHighlight.setShown(takes);
    followRest();
    return takes;
}

bool EventBlockView::dropContext(const QMimeData &data, const QObject *source)
{
    m_dropHighlight.setShown(false);
    followRest();
    const auto payload = DragPayload::read<ContextDrag>(data, source);
    if (!payload)
        return false;
    if (const auto *contact = std::get_if<ContextDrag::Contact>(&payload->value); contact && m_inputs.onDropContact) {
        m_inputs.onDropContact(contact->id, contact->name);
        return true;
    }
    if (const auto *note = std::get_if<ContextDrag::Note>(&payload->value); note && m_inputs.onDropNote) {
        m_inputs.onDropNote(note->id, note->folder, note->title);
        return true;
    }
    return false;
}

void EventBlockView::dragEnterEvent(QDragEnterEvent *event)
{
    // Decoded only when dropped.
    if (enterContextDrag(*event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EventBlockView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropHighlight.setShown(false);
    QWidget::dragLeaveEvent(event);
    followRest();
}

void EventBlockView::dropEvent(QDropEvent *event)
{
    if (dropContext(*event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace talvor
