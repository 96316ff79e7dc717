#pragma once

#include "calendar/canvas/CreateDrag.h"
#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class CanvasController;
class ColumnOverlay;

// What a block of a day column is built from.
struct BlockRequest {
    LaidOutItem laidOut;
    Date dayStart;
    CanvasController &controller;
    // Whether a window point lies left of the grid (a block dragged out of it).
    std::function<bool(QPointF windowPoint)> isLeftOfGrid;
};

// Builds the widget of one timed block inside `parent`; the column places it at the item's
// slot, clipped to the day, and deletes it at the next reload. The event blocks replace the plain rectangles here.
using BlockFactory = std::function<QWidget *(const BlockRequest &request, QWidget *parent)>;

// The plain block: the item's colour at 20 % with a bar of it on the leading edge and the
// title, named "calendar.block.<id>". A click selects the item, a double click opens it.
QWidget *plainBlock(const BlockRequest &request, QWidget *parent);

// The new timed event the editor holds and has not saved yet, as the columns preview it.
struct EventPreview {
    Date start;
    Date end;
    QString title;
    QColor color;
};

// The timed part of one day, 1344 px high: the hour lines, the blocks of the day's laid-out
// items (every item that overlaps the day, clipped to it), the drag rectangle of a new event,
// the preview of the unsaved one and, on today, the current time line. A vertical drag on empty
// space draws a new event in quarter hours, a double click makes an hour, a click clears the
// selection. Main thread only.
class DayColumnView : public QWidget {
    Q_OBJECT

public:
    // `isLeftOfGrid` is handed to every block.
    DayColumnView(CanvasController &controller, Date dayStart, BlockFactory blocks,
                  std::function<bool(QPointF windowPoint)> isLeftOfGrid = {}, QWidget *parent = nullptr);

    Date dayStart() const { return m_dayStart; }
    Date dayEnd() const { return m_dayEnd; }
    // Builds the blocks again from the laid-out items.
    void setLayout(const QList<LaidOutItem> &items);
    void setPreview(const std::optional<EventPreview> &preview);
    // The span of a create drag under way.
    std::optional<CreateSpan> dragSpan() const { return m_drag; }
    // The blocks, in the layout's order.
    const QList<QPointer<QWidget>> &blocks() const { return m_blocks; }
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
    void placeBlocks();

    CanvasController &m_controller;
    Date m_dayStart;
    Date m_dayEnd;
    BlockFactory m_blockFactory;
    std::function<bool(QPointF)> m_isLeftOfGrid;
    QList<LaidOutItem> m_items;
    QList<QPointer<QWidget>> m_blocks;
    std::optional<EventPreview> m_preview;
    // The preview's title and times, and the drag's times, as drawn.
    QString m_previewTitle;
    QString m_previewLabel;
    std::optional<double> m_pressY;
    std::optional<CreateSpan> m_drag;
    QString m_dragLabel;
    ColumnOverlay *m_overlay;
};

} // namespace talvor
