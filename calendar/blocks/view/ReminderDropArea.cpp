/*
 * Turns the drag events of a day column, and of the children it watches, into a preview and a drop
 * through an event filter. Entering and moving go through hover(), which keeps the preview's top
 * in m_top and places the preview there; leaving and dropping clear both. The preview holds no
 * text of its own: it asks for title and time at each paint, so they follow m_title and m_top.
 */
#include "calendar/blocks/view/ReminderDropArea.h"

#include "calendar/blocks/model/ReminderDrop.h"
#include "calendar/canvas/CanvasScale.h"
#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "toolkit/ShellColors.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace talvor {
namespace {

// The preview: the accent at 22 % with an inner border, the title and the time.
class DropPreview : public QWidget {
public:
    DropPreview(std::function<QString()> title, std::function<QString()> time, QWidget *parent)
        : QWidget(parent), m_title(std::move(title)), m_time(std::move(time))
    {
        setObjectName(u"calendar.dropPreview"_qs);
        // The preview stands under the pointer during the drag; being left out of hit tests, it
        // does not take the drag events from the area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor accent = ShellColors::accent(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, ShellColors::withOpacity(accent, 0.22));
        painter.setPen(QPen(ShellColors::withOpacity(accent, 0.7), 1.5));
        QPainterPath inside;
        // Inset by half the 1.5 pen, with the radius reduced alike (7 - 0.75 = 6.25), so that the
        // border's outer edge meets the fill's.
        inside.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6.25, 6.25);
        painter.drawPath(inside);
        // In a low preview the text may run past the bottom; the clip cuts it at the rounded
        // outline.
        painter.setClipPath(shape);
        QFont title = font();
        title.setPixelSize(11);
        title.setWeight(QFont::DemiBold);
        painter.setFont(title);
        painter.setPen(accent);
        const QRectF text = QRectF(rect()).adjusted(6, 3, -6, -3);
        const qreal line = QFontMetricsF(title).lineSpacing();
        painter.drawText(QRectF(text.left(), text.top(), text.width(), line), Qt::AlignLeft | Qt::AlignTop,
                         QFontMetricsF(title).elidedText(m_title(), Qt::ElideRight, text.width()));
        QFont small = font();
        small.setPixelSize(10);
        painter.setFont(small);
        painter.setOpacity(0.8);
        painter.drawText(QRectF(text.left(), text.top() + line + 1, text.width(), line), Qt::AlignLeft | Qt::AlignTop,
                         m_time());
    }

private:
    std::function<QString()> m_title;
    std::function<QString()> m_time;
};

} // namespace

ReminderDropArea::ReminderDropArea(QWidget &area, Options options)
    : QObject(&area), m_area(area), m_options(std::move(options)), m_title(localized(u"Напоминание", u"Reminder"))
{
    m_preview = new DropPreview(
        [this] { return m_title; },
        [this] {
            // The time is worked out from the preview's top, not from the pointer, so it names the
            // place the preview stands at. Without a top it falls back to the start of the day.
            return CanvasScale::clockLabel(CanvasScale::instantAt(m_top.value_or(0), m_options.dayStart()),
                                           m_options.calendar);
        },
        &m_area);
    m_area.setAcceptDrops(true);
    // The filter sees the area's drag events before the area does, so the area needs no handlers
    // for them.
    m_area.installEventFilter(this);
}

void ReminderDropArea::clearPreview()
{
    m_top.reset();
    if (m_preview)
        m_preview->hide();
}

void ReminderDropArea::hover(double y)
{
    m_top = ReminderDrop::previewTop(y, m_options.dayStart());
    const int height = int(ReminderDrop::previewHeight(m_options.defaultMinutes()));
    // Leaves 2 pixels free on each side: an area 120 wide gives a preview 116 wide. An area
    // narrower than 4 gives width 0, not a negative one.
    m_preview->setGeometry(2, int(*m_top), std::max(m_area.width() - 4, 0), height);
    m_preview->show();
    m_preview->raise();
    // Asked for even when the geometry stays the same, since the title may have changed. The paint
    // comes later, so a title that enter() sets after hover() is still the one drawn.
    m_preview->update();
}

bool ReminderDropArea::enter(const QMimeData &data, const QObject *source, double y)
{
    if (!source || !ReminderDrop::offersReminder(data))
        return false;
    hover(y);
    // Only the title is read here; the drop decodes again and decides.
    if (const auto reminder = ReminderDrop::droppedReminder(data, source))
        m_title = m_options.titleFor(*reminder);
    return true;
}

void ReminderDropArea::move(double y)
{
    hover(y);
}

bool ReminderDropArea::drop(const QMimeData &data, const QObject *source, double y)
{
    // Goes first, so that the preview is gone whether the drop is taken or refused.
    clearPreview();
    const std::optional<QString> reminder = ReminderDrop::droppedReminder(data, source);
    if (!reminder)
        return false;
    // The time is worked out anew from the drop's own y and the day's start as it is now; m_top is
    // already cleared.
    m_options.onDrop(*reminder, ReminderDrop::dropTime(y, m_options.dayStart()));
    return true;
}

void ReminderDropArea::watch(QWidget &child)
{
    child.installEventFilter(this);
}

bool ReminderDropArea::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // The ancestor test comes before handleDrag, whose mapTo needs the area to be a parent of the
    // widget: a watched child since moved elsewhere keeps its own events. True stops the event
    // here, so the widget does not see it.
    if (widget && (widget == &m_area || m_area.isAncestorOf(widget)) && handleDrag(*widget, *event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ReminderDropArea::handleDrag(QWidget &widget, QEvent &event)
{
    const bool child = &widget != &m_area;
    // Drag positions come in the receiving widget's coordinates: 20 down in a block whose top is
    // at 600 is y 620 in the area.
    const auto inArea = [&](QPointF position) { return child ? widget.mapTo(&m_area, position) : position; };
    // A child keeps every drag that is not a reminder's.
    const auto ours = [&](const QDropEvent &drop) {
        return !child || (drop.source() && ReminderDrop::offersReminder(*drop.mimeData()));
    };
    switch (event.type()) {
    case QEvent::DragEnter: {
        auto &entered = static_cast<QDragEnterEvent &>(event);
        if (!ours(entered))
            return false;
        if (enter(*entered.mimeData(), entered.source(), inArea(entered.position()).y())) {
            // Set before accept(), so that the drag is answered with a copy whatever action it
            // proposed.
            entered.setDropAction(Qt::CopyAction);
            entered.accept();
        } else {
            // A refused drag still counts as handled, so it does not go on to the widget's own
            // drag handlers.
            entered.ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto &moved = static_cast<QDragMoveEvent &>(event);
        if (!ours(moved))
            return false;
        moved.setDropAction(Qt::CopyAction);
        moved.accept();
        move(inArea(moved.position()).y());
        return true;
    }
    case QEvent::DragLeave:
        clearPreview();
        // A leave event carries no data to tell whose drag it was, so a child gets it as well and
        // can end a drag of its own.
        return !child;
    case QEvent::Drop: {
        auto &dropped = static_cast<QDropEvent &>(event);
        if (!ours(dropped))
            return false;
        if (drop(*dropped.mimeData(), dropped.source(), inArea(dropped.position()).y())) {
            dropped.setDropAction(Qt::CopyAction);
            dropped.accept();
        } else {
            dropped.ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace talvor
