/*
 * Builds a settings pane with one row per reminder list and per event calendar, each with a switch
 * that hides or shows it, and lets the user drag the reminder lists into another order. The rows
 * are made once, in the constructor; after that only the position and opacity of the list rows
 * change. A dragged row calls startDrag, then dragTo on each mouse move, then drop on release.
 * While the drag lasts, only the pane's working order changes and arrangeRows lays the rows out to
 * match; drop hands the finished order to the list store.
 */
#include "settings/view/ListsPane.h"

#include "core/LocalizedText.h"
#include "platform/eventstore/CalendarQColor.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "preferences/AppSettings.h"
#include "settings/model/ReminderListOrdering.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// A reminder list's row: dragged by a press anywhere on it. The drag stays inside the pane, so
// the row follows the mouse itself (it holds the mouse from the press to the release) rather
// than going through the desktop's drag and drop.
class ListRow : public QWidget {
public:
    ListRow(ListsPane &pane, QString id, QWidget *parent) : QWidget(parent), m_pane(pane), m_id(std::move(id))
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Kept in the row's own coordinates, which stay comparable until the drag starts, since
        // the row is not moved before then.
        if (event->button() == Qt::LeftButton)
            m_press = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        // A press becomes a drag only after the mouse has travelled the platform's drag distance,
        // so a shaky click moves nothing. With a distance of 10, a move of 6 across and 3 down
        // adds up to 9 and is ignored; 6 and 4 starts the drag.
        if (!m_dragging) {
            if ((event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
                return;
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
            m_pane.startDrag(m_id);
        }
        // Sent in global coordinates because the row itself changes place during the drag; the
        // pane maps the point into each row. The move that starts the drag also passes through
        // here.
        m_pane.dragTo(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release without a drag must not reach drop(), which writes the order to the list
        // store.
        if (event->button() != Qt::LeftButton || !m_dragging)
            return;
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        m_pane.drop();
    }

private:
    ListsPane &m_pane;
    QString m_id;
    QPoint m_press;
    bool m_dragging = false;
};

// The layout is a QVBoxLayout, and the pane's constructor relies on that when it casts the layout
// back.
QWidget *section(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    return content;
}

class ColorDot : public QWidget {
public:
    ColorDot(QColor color, QWidget *parent) : QWidget(parent), m_color(std::move(color)) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A calendar without a colour of its own is drawn in the secondary text colour.
        painter.setBrush(m_color.isValid() ? m_color : palette().color(QPalette::PlaceholderText));
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

} // namespace

ListsPane::ListsPane(ListsPaneServices services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"settings.lists"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // An unset function counts as no lists. The result is a snapshot: arrangeRows keeps working
    // from it and does not ask the store again.
    m_lists = m_services.reminderLists ? m_services.reminderLists() : QList<StoreCalendar>();
    m_order = ReminderListOrdering::initialOrder(m_lists, m_services.listIcons.order());
    QWidget *lists = section(nullptr);
    auto *listColumn = static_cast<QVBoxLayout *>(lists->layout());
    m_listRows = new QVBoxLayout();
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(0);
    listColumn->addLayout(m_listRows);
    // The rows are only created and recorded here; arrangeRows puts them into m_listRows, so the
    // map has to be filled before it runs.
    for (const StoreCalendar &list : std::as_const(m_lists))
        m_rowOf.insert(list.identifier, listRow(list, lists));
    arrangeRows();
    listColumn->addWidget(settingsNote(localized(u"Перетащите строку, чтобы изменить порядок списков в боковой панели. "
                                                 u"Переключатель скрывает список.",
                                                 u"Drag a row to reorder lists in the sidebar. The toggle hides a list."),
                                       lists));
    form->addSection(localized(u"СПИСКИ НАПОМИНАНИЙ", u"REMINDER LISTS"), lists, u"settings.section.reminderLists"_s);

    QWidget *calendars = section(nullptr);
    for (const StoreCalendar &calendar : m_services.eventCalendars ? m_services.eventCalendars() : QList<StoreCalendar>())
        calendars->layout()->addWidget(calendarRow(calendar, calendars));
    form->addSection(localized(u"КАЛЕНДАРИ", u"CALENDARS"), calendars, u"settings.section.calendars"_s);
}

// Remembering the id is what makes arrangeRows dim the row and dragTo accept moves.
void ListsPane::startDrag(const QString &id)
{
    m_dragged = id;
    arrangeRows();
}

// Looks for the row under the mouse and moves the dragged list onto it. The map's order is
// arbitrary, but that does not matter: rows in the column don't overlap, so at most one contains
// the point. Outside every row nothing changes, and the last order stays. The rows are laid out
// again only when moveOnto reports true.
void ListsPane::dragTo(const QPoint &globalPosition)
{
    if (m_dragged.isEmpty())
        return;
    for (auto row = m_rowOf.cbegin(); row != m_rowOf.cend(); ++row) {
        if (!row.value()->rect().contains(row.value()->mapFromGlobal(globalPosition)))
            continue;
        if (ReminderListOrdering::moveOnto(m_order, m_dragged, row.key()))
            arrangeRows();
        return;
    }
}

// The dragged id is cleared first, so that arrangeRows brings the row back to full opacity. The
// order goes to the store even if the row ended where it began.
void ListsPane::drop()
{
    m_dragged.clear();
    arrangeRows();
    m_services.listIcons.reorder(m_order);
}

QWidget *ListsPane::listRow(const StoreCalendar &list, QWidget *parent)
{
    auto *row = new ListRow(*this, list.identifier, parent);
    row->setObjectName(u"settings.lists.list."_s + list.identifier);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto *handle = new SymbolView(u"line.3.horizontal"_s, 12, row);
    handle->setTone(SymbolView::Tone::Secondary);
    layout->addWidget(handle);
    layout->addWidget(new DataLabel(list.title, 13, QFont::Normal, 1.0, row), 1);
    layout->addWidget(visibilitySwitch(list.identifier, row));
    return row;
}

QWidget *ListsPane::calendarRow(const StoreCalendar &calendar, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"settings.lists.calendar."_s + calendar.identifier);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new ColorDot(qColor(calendar.color), row));
    layout->addWidget(new DataLabel(calendar.title, 13, QFont::Normal, 1.0, row), 1);
    layout->addWidget(visibilitySwitch(calendar.identifier, row));
    return row;
}

QWidget *ListsPane::visibilitySwitch(const QString &id, QWidget *parent)
{
    auto *visible = new QCheckBox(parent);
    visible->setObjectName(u"visible"_s);
    visible->setAccessibleName(localized(u"Показывать", u"Show"));
    // The settings keep the hidden ids while the switch means "shown", hence the negation here and
    // in the handler. The state is set before the signal is connected, so building a row neither
    // writes the settings nor triggers a reload.
    visible->setChecked(!m_services.settings.hiddenCalendarIDs().contains(id));
    connect(visible, &QCheckBox::toggled, this, [this, id](bool shown) {
        m_services.settings.setCalendarHidden(!shown, id);
        if (m_services.reload)
            m_services.reload();
    });
    return visible;
}

void ListsPane::arrangeRows()
{
    const QList<StoreCalendar> shown = ReminderListOrdering::displayOrder(m_lists, m_order);
    for (int index = 0; index < shown.size(); ++index) {
        QWidget *row = m_rowOf.value(shown[index].identifier);
        if (!row)
            continue;
        // Works from the top down, so the places before `index` are already right. Going from A,
        // B, C to C, A, B, the first pass takes C from place 2 to 0, and then A and B already
        // match. On the first call the layout is empty, indexOf gives -1 and each row is inserted.
        if (m_listRows->indexOf(row) != index) {
            m_listRows->removeWidget(row);
            m_listRows->insertWidget(index, row);
        }
        const bool dimmed = shown[index].identifier == m_dragged;
        // The effect is created once per drag, not on every rearrangement. The row owns it, and
        // setting a null effect deletes it.
        if (dimmed && !row->graphicsEffect()) {
            auto *effect = new QGraphicsOpacityEffect(row);
            effect->setOpacity(0.4);
            row->setGraphicsEffect(effect);
        } else if (!dimmed && row->graphicsEffect()) {
            row->setGraphicsEffect(nullptr);
        }
    }
    // The rows take their new places now: the next mouse move is measured against them.
    m_listRows->activate();
}

} // namespace talvor
