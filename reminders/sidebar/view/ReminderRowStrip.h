#pragma once

#include "reminders/sidebar/view/ReminderRowView.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

namespace talvor {

// The rows of one open list section, stacked without gaps. Only the rows the scroll area
// shows (and a margin around them) exist as widgets, and the row of the open inline editor and
// rows still busy with an action; the others are only a height, measured once they were shown,
// estimated before. The strip is as tall as all its rows.
class ReminderRowStrip : public QWidget {
    Q_OBJECT

public:
    // Rows this far above and below the shown part are made too, so a scroll finds them ready.
    static constexpr int margin = 240;

    explicit ReminderRowStrip(ReminderRowView::Context context, QWidget *parent = nullptr);
    ~ReminderRowStrip() override;

    // A rebuild's rows: the rows that exist and did not change stay as they are.
    void setRows(const QList<ReminderRowData> &rows, const QColor &listColor);
    // Ends every row (a collapsed section); an open editor saves.
    void clear();

    // The rows that exist as widgets, in the list's order.
    QList<ReminderRowView *> rows() const;
    ReminderRowView *row(const QString &id) const { return m_views.value(id); }

    // Makes the rows of the shown part and ends those far from it; called when the part the
    // scroll area shows moved.
    void showVisibleRows();
    // The sidebar's selection (made as a row if it is one of the strip's) and focus set.
    void showSelection(const std::optional<QString> &rowID);
    void showFocus();
    void reportFrames();

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // The part of the strip its ancestors leave on screen, in the strip's coordinates.
    QRect shownPart() const;
    void estimateHeights();
    // Whether a measured height differed from the one known.
    bool measureShownRows();
    void recomputeOffsets();
    void placeRows();
    ReminderRowView *make(qsizetype index);
    bool mustStay(const ReminderRowView *row) const;

    ReminderRowView::Context m_context;
    QList<ReminderRowData> m_data;
    QColor m_color;
    QHash<QString, qsizetype> m_index;
    QHash<QString, ReminderRowView *> m_views;
    // The height of each row at the strip's width: measured once it was made, else estimated.
    std::vector<int> m_heights;
    // The top of each row and, last, the strip's height.
    std::vector<int> m_offsets {0};
    bool m_placing = false;
    bool m_placeAgain = false;
};

} // namespace talvor
