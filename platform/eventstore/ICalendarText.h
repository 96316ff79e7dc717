#pragma once

#include "core/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace talvor {

// One event to write as iCalendar text, its times in UTC.
struct ICalendarEvent {
    QString uid;
    // Written as DTSTAMP and CREATED.
    Date stamp;
    Date start;
    Date end;
    QString summary;
    // Left out when empty.
    QString location;
    QString description;
    // Calendar addresses ("mailto:ana@example.org").
    QString organizer;
    // Each a required participant asked to answer.
    QStringList attendees;
    // Properties of the program's own ("X-..."), name and value, in this order.
    QList<std::pair<QByteArray, QString>> ownProperties;
};

// An iCalendar object for code outside the store. The iCalendar library behind it keeps
// process-wide state (time zone tables, error numbers, string rings), so every call here, the
// destructor too, holds the one lock the store holds around its own use; nothing else in the
// program includes the library. Not shared between threads.
class ICalendarText {
public:
    ICalendarText(ICalendarText &&other) noexcept;
    ICalendarText &operator=(ICalendarText &&other) noexcept;
    ~ICalendarText();

    // The object the text holds; none when it holds no component at all.
    static std::optional<ICalendarText> parse(const QByteArray &text);
    // A VCALENDAR (VERSION 2.0, the product id given) holding `event` as its one VEVENT,
    // confirmed, at sequence 0.
    static ICalendarText withEvent(const QByteArray &productID, const ICalendarEvent &event);

    // Whether the object is a VCALENDAR holding at least one VEVENT.
    bool isCalendarWithEvent() const;
    // Marks the calendar as an invitation: METHOD:REQUEST (RFC 5546).
    void setRequestMethod();
    // The value of the own property `name` of the first VEVENT (the object itself when it is
    // one); none without.
    std::optional<QString> eventOwnProperty(const QByteArray &name) const;
    // Removes the own property `name` from every VEVENT of the calendar.
    void removeEventOwnProperty(const QByteArray &name);

    QByteArray serialized() const;

private:
    struct Tree;
    explicit ICalendarText(std::unique_ptr<Tree> tree);

    std::unique_ptr<Tree> m_tree;
};

} // namespace talvor
