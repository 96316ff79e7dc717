#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// Where the visible rows of a list are, so that a drag tracked by hand can find the row
// under the pointer and let it show itself as the drop target. Frames are in the coordinates
// of the row's main window and are kept per window: two main windows show the same rows at
// overlapping places, so a row is known by its window and its id. Only a change of the
// highlighted row notifies; frame reports change nothing on screen. Main thread only.
class RowFrameRegistry : public QObject {
    Q_OBJECT

public:
    struct Row {
        QUuid window;
        QString id;

        bool operator==(const Row &) const = default;
    };

    explicit RowFrameRegistry(QObject *parent = nullptr);

    // The row's latest frame; a row without an id is never kept.
    void setFrame(const QUuid &window, const QString &id, const QRectF &frame);
    // Forgets the row, and the highlight when it is this row.
    void removeFrame(const QUuid &window, const QString &id);
    // Forgets every row of a window that closed, and its highlight.
    void removeWindow(const QUuid &window);

    // A row of the window whose frame holds the point: the left and top edges are inside, the
    // right and bottom edges outside. Which one when frames overlap is not defined.
    std::optional<QString> rowID(const QUuid &window, QPointF point) const;
    std::optional<QRectF> frame(const QUuid &window, const QString &id) const;

    const std::optional<Row> &highlighted() const { return m_highlighted; }
    bool isHighlighted(const QUuid &window, const QString &id) const;
    // A row without an id counts as none; storing the present value notifies nobody.
    void setHighlighted(const std::optional<Row> &row);

Q_SIGNALS:
    void highlightedChanged();

private:
    QHash<QUuid, QHash<QString, QRectF>> m_frames;
    std::optional<Row> m_highlighted;
};

} // namespace talvor
