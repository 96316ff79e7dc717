#include "reminders/sidebar/view/ReminderRowStrip.h"

#include "reminders/sidebar/model/ReminderRowActions.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"

#include <QLayout>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace talvor {

ReminderRowStrip::ReminderRowStrip(ReminderRowView::Context context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("reminder.section.rows"));
    setFixedHeight(0);
}

ReminderRowStrip::~ReminderRowStrip()
{
    clear();
}

void ReminderRowStrip::setRows(const QList<ReminderRowData> &rows, const QColor &listColor)
{
    const bool recoloured = listColor != m_color;
    // The very rows it shows, as when a row of another section changed: nothing moves.
    if (!recoloured && rows.size() == m_data.size() && rows.constData() == m_data.constData()) {
        placeRows();
        return;
    }
    QHash<QString, qsizetype> index;
    index.reserve(rows.size());
    std::vector<int> heights(size_t(rows.size()));
    const ReminderRowView::HeightEstimate estimate(width(), font());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ReminderRowData &row = rows.at(i);
        index.insert(row.id, i);
        // A row that did not change keeps its height, measured or estimated.
        const auto old = m_index.constFind(row.id);
        heights[size_t(i)] = old != m_index.cend() && m_data.at(*old).showsSameAs(row)
            ? m_heights[size_t(*old)]
            : estimate(row);
    }
    QList<ReminderRowView *> gone;
    for (auto view = m_views.begin(); view != m_views.end();) {
        const auto kept = index.constFind(view.key());
        if (kept == index.cend()) {
            gone.append(*view);
            view = m_views.erase(view);
            continue;
        }
        // A reload reads every reminder anew: the row takes the new object even when what it
        // shows stayed.
        const ReminderRowData &row = rows.at(*kept);
        if (recoloured || (*view)->row().reminder != row.reminder || !((*view)->row() == row))
            (*view)->setRow(row, listColor);
        ++view;
    }
    m_data = rows;
    m_color = listColor;
    m_index = std::move(index);
    m_heights = std::move(heights);
    recomputeOffsets();
    // Ending a row saves its editor, which may change the rows again: that comes after this.
    for (ReminderRowView *row : gone)
        delete row;
    placeRows();
}

void ReminderRowStrip::clear()
{
    const QList<ReminderRowView *> rows = m_views.values();
    m_views.clear();
    m_data.clear();
    m_index.clear();
    m_heights.clear();
    m_offsets = {0};
    setFixedHeight(0);
    qDeleteAll(rows);
}

QList<ReminderRowView *> ReminderRowStrip::rows() const
{
    QList<std::pair<qsizetype, ReminderRowView *>> made;
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view)
        made.append({m_index.value(view.key()), *view});
    std::sort(made.begin(), made.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ReminderRowView *> ordered;
    for (const auto &[index, view] : made)
        ordered.append(view);
    return ordered;
}

QSize ReminderRowStrip::sizeHint() const
{
    return {0, m_offsets.back()};
}

void ReminderRowStrip::estimateHeights()
{
    // The rows that exist are measured at the new width when they are placed: a row's height
    // at a width is always the same, whatever it was before.
    const ReminderRowView::HeightEstimate estimate(width(), font());
    for (qsizetype i = 0; i < m_data.size(); ++i) {
        if (!m_views.contains(m_data.at(i).id))
            m_heights[size_t(i)] = estimate(m_data.at(i));
    }
    recomputeOffsets();
}

void ReminderRowStrip::recomputeOffsets()
{
    m_offsets.resize(size_t(m_data.size()) + 1);
    m_offsets[0] = 0;
    for (qsizetype i = 0; i < m_data.size(); ++i)
        m_offsets[size_t(i) + 1] = m_offsets[size_t(i)] + m_heights[size_t(i)];
    if (height() != m_offsets.back())
        setFixedHeight(m_offsets.back());
}

QRect ReminderRowStrip::shownPart() const
{
    if (!isVisible())
        return {};
    // The part the scrolling viewport shows, whatever the widgets between say for the moment:
    // a section that has not grown to the strip's new height yet, or a column that folds away
    // or slides in, clips the list without moving or resizing it, and its rows must be there
    // when it is uncovered.
    const QWidget *clip = window();
    for (const QWidget *widget = this; widget->parentWidget() && !widget->isWindow(); widget = widget->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()->parentWidget());
        if (area && area->viewport() == widget->parentWidget()) {
            clip = widget->parentWidget();
            break;
        }
    }
    const QRect shown = QRect(mapTo(clip, QPoint(0, 0)), size()) & clip->rect();
    return shown.isEmpty() ? QRect() : shown.translated(-mapTo(clip, QPoint(0, 0)));
}

bool ReminderRowStrip::mustStay(const ReminderRowView *row) const
{
    const ReminderRowActions &actions = row->actions();
    return row->isEditing() || row->isClosingEditor() || actions.isScheduling() || actions.scheduleNotice() || actions.dropConfirmed();
}

ReminderRowView *ReminderRowStrip::make(qsizetype index)
{
    const ReminderRowData &data = m_data.at(index);
    auto *row = new ReminderRowView(m_context, data, m_color, this);
    m_views.insert(data.id, row);
    row->installEventFilter(this);
    row->setGeometry(0, m_offsets[size_t(index)], width(), m_heights[size_t(index)]);
    row->show();
    row->setFocusState(m_context.sidebar.focusOf(data.reminder ? data.reminder->externalIdentifier() : QString()));
    if (m_context.sidebar.selection() == data.id)
        row->setEditing(true);
    // Laid out at once, so that what it holds knows its width (an open editor fits its fields
    // to it) before the row is measured.
    row->layout()->activate();
    return row;
}

bool ReminderRowStrip::measureShownRows()
{
    const int w = width();
    bool changed = false;
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        const ReminderRowView *row = *view;
        // As a box layout gives it: its height for the width, never below its least height.
        const int h = std::max(row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height(),
                               row->minimumSizeHint().height());
        int &known = m_heights[size_t(m_index.value(view.key()))];
        changed = changed || h != known;
        known = h;
    }
    if (changed)
        recomputeOffsets();
    return changed;
}

void ReminderRowStrip::placeRows()
{
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    // Measuring settles in two or three passes; a row whose height keeps changing (text that
    // wraps differently at each height) is left as the last pass placed it.
    constexpr int maximumPasses = 8;
    int passes = 0;
    do {
        m_placeAgain = false;
        const QRect shown = shownPart();
        qsizetype first = 0;
        qsizetype last = -1;
        if (!shown.isEmpty() && !m_data.isEmpty()) {
            const int top = shown.top() - margin;
            const int bottom = shown.bottom() + margin;
            first = qsizetype(std::upper_bound(m_offsets.cbegin(), m_offsets.cend() - 1, top) - m_offsets.cbegin()) - 1;
            first = std::max<qsizetype>(first, 0);
            last = qsizetype(std::lower_bound(m_offsets.cbegin(), m_offsets.cend() - 1, bottom) - m_offsets.cbegin());
            last = std::min<qsizetype>(last, m_data.size() - 1);
        }
        QList<ReminderRowView *> far;
        for (auto view = m_views.begin(); view != m_views.end();) {
            const qsizetype index = m_index.value(view.key());
            if ((index < first || index > last) && !mustStay(*view)) {
                far.append(*view);
                view = m_views.erase(view);
            } else {
                ++view;
            }
        }
        // Ended once the event loop runs again: a row may be deep in a call of its own (an
        // editor closing, a focus change) when a scroll leaves it behind.
        for (ReminderRowView *row : far) {
            row->hide();
            row->deleteLater();
        }
        for (qsizetype i = first; i <= last && !m_placeAgain; ++i) {
            if (!m_views.contains(m_data.at(i).id))
                make(i);
        }
        if (const std::optional<QString> &selected = m_context.sidebar.selection();
            selected && !m_placeAgain && m_index.contains(*selected) && !m_views.contains(*selected))
            make(m_index.value(*selected));
        // Rows measured other than estimated move the ones after them: the shown part is
        // looked at again until every row in it is made and measured.
        if (measureShownRows())
            m_placeAgain = true;
        for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
            const qsizetype index = m_index.value(view.key());
            const QRect frame(0, m_offsets[size_t(index)], width(), m_offsets[size_t(index) + 1] - m_offsets[size_t(index)]);
            if ((*view)->geometry() != frame)
                (*view)->setGeometry(frame);
        }
    } while (m_placeAgain && ++passes < maximumPasses);
    m_placing = false;
}

void ReminderRowStrip::showVisibleRows()
{
    placeRows();
}

void ReminderRowStrip::showSelection(const std::optional<QString> &rowID)
{
    // Closing before opening: the editor that goes saves first. A save reloads the model,
    // which may rebuild the rows meanwhile.
    QList<QPointer<ReminderRowView>> rows;
    for (ReminderRowView *row : std::as_const(m_views))
        rows.append(row);
    for (const QPointer<ReminderRowView> &row : rows) {
        if (row && row->row().id != rowID)
            row->setEditing(false);
    }
    // A row that closed its editor far from the screen ends; the selected one is made.
    placeRows();
    if (!rowID)
        return;
    if (const QPointer<ReminderRowView> row = m_views.value(*rowID))
        row->setEditing(true);
}

void ReminderRowStrip::showFocus()
{
    for (ReminderRowView *row : std::as_const(m_views))
        row->setFocusState(
            m_context.sidebar.focusOf(row->row().reminder ? row->row().reminder->externalIdentifier() : QString()));
}

void ReminderRowStrip::reportFrames()
{
    for (ReminderRowView *row : std::as_const(m_views))
        row->reportFrame();
}

bool ReminderRowStrip::event(QEvent *event)
{
    // A row that grew or shrank (an editor opened, a notice came) asks its parent to lay out.
    if (event->type() == QEvent::LayoutRequest) {
        placeRows();
        return true;
    }
    if (event->type() == QEvent::Show) {
        const bool shown = QWidget::event(event);
        placeRows();
        return shown;
    }
    return QWidget::event(event);
}

bool ReminderRowStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A row whose content changed (an editor opened or closed, a notice came) has laid itself
    // out again (its layout sees the request before any filter); the strip measures and places
    // it at once, so nothing is drawn cut in between.
    if (event->type() == QEvent::LayoutRequest && qobject_cast<ReminderRowView *>(watched)) {
        placeRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReminderRowStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        estimateHeights();
    placeRows();
}

void ReminderRowStrip::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeRows();
}

} // namespace talvor
