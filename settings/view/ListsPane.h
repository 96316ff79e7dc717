#pragma once

#include "platform/eventstore/StoreCalendar.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvor {

class AppSettings;
class ListIconStore;

struct ListsPaneServices {
    // The reminder lists in the store's order; none without reminder access.
    std::function<QList<StoreCalendar>()> reminderLists;
    // The event calendars the user may write, in the store's order.
    std::function<QList<StoreCalendar>()> eventCalendars;
    ListIconStore &listIcons;
    AppSettings &settings;
    // Reloads the calendar and the reminders after a list or calendar was hidden or shown.
    std::function<void()> reload;
};

// "REMINDER LISTS" and "CALENDARS": the reminder lists in the sidebar's order, dragged by
// their row to reorder (the order is handed to the list store on the drop), and a switch on
// every list and writable calendar that hides or shows it. Rows are
// "settings.lists.list.<id>" and "settings.lists.calendar.<id>", their switches "visible".
class ListsPane : public QWidget {
    Q_OBJECT

public:
    explicit ListsPane(ListsPaneServices services, QWidget *parent = nullptr);

    const QStringList &workingOrder() const { return m_order; }
    const QString &draggedList() const { return m_dragged; }

    // The drag of a list row as its rows see it; public for the rows. Over another row, the
    // dragged one takes its place.
    void startDrag(const QString &id);
    void dragTo(const QPoint &globalPosition);
    void drop();

private:
    QWidget *listRow(const StoreCalendar &list, QWidget *parent);
    QWidget *calendarRow(const StoreCalendar &calendar, QWidget *parent);
    QWidget *visibilitySwitch(const QString &id, QWidget *parent);
    // Puts the list rows in the working order and dims the dragged one.
    void arrangeRows();

    ListsPaneServices m_services;
    QStringList m_order;
    QString m_dragged;
    QList<StoreCalendar> m_lists;
    QVBoxLayout *m_listRows = nullptr;
    QHash<QString, QWidget *> m_rowOf;
};

} // namespace talvor
