#pragma once

#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace talvor {

class DayColumnView;

// Readies the day a step will bring while the window waits for the next key: once the window
// has repainted after the step that planned it, the day is laid out and its blocks are drawn
// and handed to the column that will show it, out of view until then and placed at its size, in
// slices, each in an event loop pass of its own, so that a key that comes meanwhile waits for
// one slice at most; a last slice hands the column the whole layout it took to ready again (its
// decorations put their pictures together). A new plan stops what was left. Main thread only.
class DayPreparation : public QObject {
    Q_OBJECT

public:
    // Answers the laid-out items of a day, which the grid keeps for the step to take; none when
    // the day needs no preparing.
    using LayOut = std::function<std::optional<QList<LaidOutItem>>(Date day)>;

    // The blocks drawn in one slice.
    static constexpr int blocksASlice = 8;

    // The repaint of `grid`'s window starts the work.
    DayPreparation(QWidget &grid, LayOut layOut);

    // Prepares `day` in `column`, out of view, which a step to that day shows, once the window
    // has repainted.
    void plan(Date day, DayColumnView &column);
    void stop();
    // Whether a planned day is not yet ready.
    bool isPending() const { return m_day.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareSlice();

    QWidget &m_grid;
    // The window watched for its repaint.
    QPointer<QWidget> m_window;
    LayOut m_layOut;
    std::optional<Date> m_day;
    QPointer<DayColumnView> m_column;
    // The day's items once laid out, and how many of their blocks are drawn.
    std::optional<QList<LaidOutItem>> m_items;
    qsizetype m_drawn = 0;
    // Whether the column took the whole layout.
    bool m_taken = false;
    QTimer m_slices;
};

} // namespace talvor
