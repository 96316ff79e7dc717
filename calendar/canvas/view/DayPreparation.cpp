#include "calendar/canvas/view/DayPreparation.h"

#include "calendar/canvas/view/DayColumnView.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace talvor {

DayPreparation::DayPreparation(QWidget &grid, LayOut layOut) : m_grid(grid), m_layOut(std::move(layOut))
{
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &DayPreparation::prepareSlice);
}

void DayPreparation::plan(Date day, DayColumnView &column)
{
    stop();
    if (QWidget *window = m_grid.window(); window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        window->installEventFilter(this);
    }
    m_day = day;
    m_column = &column;
}

void DayPreparation::stop()
{
    m_slices.stop();
    m_day.reset();
    m_column = nullptr;
    m_items.reset();
    m_drawn = 0;
    m_taken = false;
}

bool DayPreparation::eventFilter(QObject *watched, QEvent *event)
{
    // The repaint runs once this returns; the first slice comes in a later pass of the loop.
    if (watched == m_window && event->type() == QEvent::UpdateRequest && m_day && !m_slices.isActive())
        m_slices.start();
    return false;
}

void DayPreparation::prepareSlice()
{
    if (!m_day || !m_column) {
        stop();
        return;
    }
    if (!m_items) {
        m_items = m_layOut(*m_day);
        if (!m_items || !m_column->moveToDay(*m_day)) {
            m_column->settleGeometry();
            stop();
            return;
        }
    }
    if (m_taken) {
        // The column readies what it paints from the whole layout it took, and is placed for
        // its size now rather than when the step shows it.
        m_column->prepare(*m_items, *m_day);
        m_column->settleGeometry();
        stop();
        return;
    }
    const qsizetype count = std::min<qsizetype>(blocksASlice, m_items->size() - m_drawn);
    m_column->prepare(m_items->mid(m_drawn, count), *m_day);
    m_drawn += count;
    // The column, out of view, takes the blocks drawn so far; the last slice hands it the
    // layout the step will hand it again, which it then keeps as it is.
    m_taken = m_drawn == m_items->size();
    m_column->setLayout(m_taken ? *m_items : m_items->mid(0, m_drawn));
    m_slices.start();
}

} // namespace talvor
