// Opens the calendar tree given and prints the titles of the events of one day in the zone of
// this process (TZ), a line each, so that a test can start a store in another zone than its own.
// Arguments: the tree, its access file and the day (yyyy-MM-dd).

#include "platform/eventstore/EventStore.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace talvor;
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    EventStore::Options options;
    options.root = arguments.at(1);
    options.access = std::make_shared<StoreAccess>(arguments.at(2), std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess));
    EventStore store(options);
    const QDate day = QDate::fromString(arguments.at(3), Qt::ISODate);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QList<EventPtr> events = store.events(Date::fromDateTime(QDateTime(day, QTime(0, 0), zone)),
                                                Date::fromDateTime(QDateTime(day.addDays(1), QTime(0, 0), zone)));
    for (const EventPtr &event : events)
        std::printf("%s\n", event->title().toUtf8().constData());
    return 0;
}
