#pragma once

#include "calendar/canvas/CreateDrag.h"
#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class CanvasController;
class ColumnOverlay;
class DayColumnView;

// What one day column is built with.
struct ColumnContext {
    DayColumnView &column;
    CanvasController &controller;
    // Whether a window point lies left of the grid (a block dragged out of it).
    std::function<bool(QPointF windowPoint)> isLeftOfGrid;
};

// What stands on the hours of a day column: the blocks of its timed items and whatever goes
// with them (travel-time bars, a drop target on the hours). The column owns it, hands it the
// day's layout at every reload tick and tells it when its width changes; the decorations
// place their own widgets, children of the column, and the column keeps its own layers (the
// create drag, the new event's preview, the time line) above the blocks.
class ColumnDecorations {
public:
    virtual ~ColumnDecorations() = default;
    // The day's laid-out items at a reload tick: builds the widgets anew.
    virtual void setLayout(const QList<LaidOutItem> &items) = 0;
    // Places the widgets for the column's current width.
    virtual void place() = 0;
    // The blocks, in the layout's order.
    virtual QList<QPointer<QWidget>> blocks() const = 0;
    // Readies in idle time what the column will draw once it shows `items`, the laid-out items
    // of the day from `dayStart`, at its present width, so that the step to that day only
    // shows it. Nothing by default.
    virtual void prepare(const QList<LaidOutItem> &items, Date dayStart)
    {
        Q_UNUSED(items);
        Q_UNUSED(dayStart);
    }
    // While kept, every block shows as a widget of its own, which the column dims and makes
    // transparent to the pointer (slots are being picked); otherwise decorations may paint
    // resting blocks themselves. Nothing by default.
    virtual void keepBlockWidgets(bool keep) { Q_UNUSED(keep); }
};

using ColumnDecorationsFactory = std::function<std::unique_ptr<ColumnDecorations>(const ColumnContext &context)>;

// The plain blocks: the item's colour at 20 % with a bar of it on the leading edge and the
// title, named "calendar.block.<id>", clipped to the day. A click selects the item, a double
// click opens it.
std::unique_ptr<ColumnDecorations> plainDecorations(const ColumnContext &context);

// The new timed event the editor holds and has not saved yet, as the columns preview it.
struct EventPreview {
    Date start;
    Date end;
    QString title;
    QColor color;
};

// The timed part of one day, 1344 px high: the hour lines, the decorations of the day's
// laid-out items (every item that overlaps the day), the drag rectangle of a new event,
// the preview of the unsaved one and, on today, the current time line. A vertical drag on empty
// space draws a new event in quarter hours, a double click makes an hour, a click clears the
// selection. While the controller's slot picker is active, the column draws the availability
// windows that touch its day in green, each with a remove button, a drag adds a window instead
// of a new event, a double click does nothing, and the blocks are dimmed and take no input.
// Main thread only.
class DayColumnView : public QWidget {
    Q_OBJECT

public:
    // `isLeftOfGrid` is handed to the decorations; an empty factory gives the plain blocks.
    DayColumnView(CanvasController &controller, Date dayStart, const ColumnDecorationsFactory &decorations,
                  std::function<bool(QPointF windowPoint)> isLeftOfGrid = {}, QWidget *parent = nullptr);
    ~DayColumnView() override;

    Date dayStart() const { return m_dayStart; }
    Date dayEnd() const { return m_dayEnd; }
    // Shows another day, keeping the widgets for the next layout to take over. Refused (false)
    // while a press or a create drag runs.
    bool moveToDay(Date dayStart);
    // Builds the decorations again from the laid-out items (once per reload tick).
    void setLayout(const QList<LaidOutItem> &items);
    // Readies what the decorations will draw once the column shows `items` of the day from
    // `dayStart` (see ColumnDecorations::prepare).
    void prepare(const QList<LaidOutItem> &items, Date dayStart) { m_decorations->prepare(items, dayStart); }
    // Out of view, takes the place and size set since it was hidden, and so do the widgets that
    // show with it, as showing it would make them: showing it then places nothing.
    void settleGeometry();
    void setPreview(const std::optional<EventPreview> &preview);
    // The span of a create drag under way.
    std::optional<CreateSpan> dragSpan() const { return m_drag; }
    // The blocks, in the layout's order.
    QList<QPointer<QWidget>> blocks() const { return m_decorations->blocks(); }
    // The availability windows drawn while slots are picked, in the picker's order.
    QList<QPointer<QWidget>> slotWindows() const { return m_slotWindows; }
    // Whether the column is today's and shows the current time line; and where it is.
    bool showsTimeLine() const;
    double timeLineY() const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ColumnOverlay;

    // Builds the drawn windows again and dims the blocks while slots are picked.
    void followSlotPicking();
    void nameAfterDay();
    void placeSlotWindows();

    CanvasController &m_controller;
    Date m_dayStart;
    Date m_dayEnd;
    std::unique_ptr<ColumnDecorations> m_decorations;
    std::optional<EventPreview> m_preview;
    // The preview's title and times, and the drag's times, as drawn.
    QString m_previewTitle;
    QString m_previewLabel;
    std::optional<double> m_pressY;
    std::optional<CreateSpan> m_drag;
    QString m_dragLabel;
    ColumnOverlay *m_overlay;
    // Shown on another day and painted whole at the next layout.
    bool m_paintedWhole = false;
    QList<QPointer<QWidget>> m_slotWindows;
};

} // namespace talvor
