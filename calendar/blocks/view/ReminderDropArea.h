#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace talvor {

// Makes the hours of a day column a drop target for reminders dragged from the lists: while
// one hovers, a preview stands on the quarter hour under the pointer with the reminder's
// title, its time and the default reminder length; a drop hands the reminder to the column.
// Only drags of this program are taken, and the payload is decoded strictly when dropped:
// what does not decode is refused. Installs itself on `area` (y 0 is the start of the day).
class ReminderDropArea : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The start of the column's day.
        std::function<Date()> dayStart;
        // The title of the reminder with that external identifier ("Reminder" when unknown).
        std::function<QString(const QString &)> titleFor;
        // Places the reminder at the snapped time.
        std::function<void(const QString &, Date)> onDrop;
        // The default reminder length in minutes.
        std::function<qint64()> defaultMinutes = [] { return qint64(60); };
        // The calendar of the column's day: its zone writes the preview's time.
        CivilCalendar calendar;
    };

    ReminderDropArea(QWidget &area, Options options);

    // The preview's top in the area, while one shows.
    std::optional<double> previewTop() const { return m_top; }
    QString previewTitle() const { return m_title; }
    // The preview widget (named "calendar.dropPreview").
    QWidget *preview() const { return m_preview; }
    // Hides the preview; the column calls it when the calendar reloads.
    void clearPreview();
    // Takes reminder drags over `child`, a widget on the area that takes drops of its own
    // (an event block): they are the area's, at the same place. Other drags stay the child's.
    void watch(QWidget &child);

    // The steps of a drag over the area, as its drag events call them. `source` is the drag
    // event's source, set only for drags of this program.
    // A drag entering at `y`: taken when it offers a reminder; the title is read for the preview.
    bool enter(const QMimeData &data, const QObject *source, double y);
    void move(double y);
    // A drop at `y`: decoded strictly; false, placing nothing, when it does not decode.
    bool drop(const QMimeData &data, const QObject *source, double y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hover(double y);
    // The drag events of the area and its watched children; false: not the area's.
    bool handleDrag(QWidget &widget, QEvent &event);

    QWidget &m_area;
    Options m_options;
    QPointer<QWidget> m_preview;
    std::optional<double> m_top;
    QString m_title;
};

} // namespace talvor
