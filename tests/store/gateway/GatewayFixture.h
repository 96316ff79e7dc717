#pragma once

#include "platform/eventstore/EventStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QTimeZone>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvor::test {

// A fresh calendar tree in the test's home, with full access granted and a clock that
// stands still, and the means to change its files as another program would.
class GatewayFixture {
public:
    GatewayFixture()
        : m_root(QDir(temporaryHome()).filePath(QStringLiteral("calendars/tree-%1").arg(++s_count))),
          m_access(std::make_shared<StoreAccess>(m_root + QStringLiteral("-access.json"),
                                                 std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess))),
          m_clock(Date::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC)))
    {
        grant(AuthorizationStatus::FullAccess);
        m_store = std::make_unique<EventStore>(options());
    }

    EventStore::Options options()
    {
        EventStore::Options options;
        options.root = m_root;
        options.access = m_access;
        options.clock = &m_clock;
        options.changeDelayMilliseconds = 20;
        return options;
    }

    // A store of its own over the tree, as another program or a second instance has.
    EventStore &store() { return *m_store; }
    StoreAccess &access() { return *m_access; }
    FakeClock &clock() { return m_clock; }

    void grant(AuthorizationStatus status)
    {
        (void)m_access->setStatus(EntityType::Event, status);
        (void)m_access->setStatus(EntityType::Reminder, status);
    }

    StoreCalendar calendar(EntityType type = EntityType::Event) { return *m_store->defaultCalendar(type); }

    // A second calendar of the first account.
    StoreCalendar addCalendar(const QString &title, EntityType type = EntityType::Event)
    {
        StoreCalendar created = StoreCalendar::create(type, calendar(type).source);
        created.title = title;
        if (!m_store->saveCalendar(created))
            qFatal("cannot create a calendar");
        return created;
    }

    QString folderOf(const StoreCalendar &calendar) const
    {
        QDirIterator files(m_root, {QStringLiteral("calendar.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("identifier")).toString()
                    == calendar.identifier)
                return QFileInfo(path).absolutePath();
        }
        return {};
    }

    // Marks a calendar read-only in its calendar.json, as a sync program may.
    void setReadOnly(const StoreCalendar &calendar)
    {
        editJson(folderOf(calendar) + QStringLiteral("/calendar.json"), QStringLiteral("readOnly"), true);
    }

    // Turns the account the tree starts with into one of another kind.
    void setSourceType(const QString &type)
    {
        editJson(m_root + QStringLiteral("/local/source.json"), QStringLiteral("type"), type);
    }

    // Gives the account the tree starts with the user's own calendar addresses.
    void setOwnAddresses(const QStringList &addresses)
    {
        // The tree is laid out at the store's first look.
        std::ignore = calendar();
        QDirIterator sources(m_root, {QStringLiteral("source.json")}, QDir::Files, QDirIterator::Subdirectories);
        if (!sources.hasNext())
            qFatal("no account in the tree");
        editJson(sources.next(), QStringLiteral("addresses"), QJsonArray::fromStringList(addresses));
    }

    // Writes an item file in place, as another program would.
    void put(const StoreCalendar &calendar, const QString &fileName, const QByteArray &bytes) const
    {
        QFile file(folderOf(calendar) + QLatin1Char('/') + fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(bytes);
    }

    QByteArray read(const StoreCalendar &calendar, const QString &fileName) const
    {
        QFile file(folderOf(calendar) + QLatin1Char('/') + fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void remove(const StoreCalendar &calendar, const QString &fileName) const
    {
        QFile::remove(folderOf(calendar) + QLatin1Char('/') + fileName);
    }

    // A VCALENDAR around the given components, with CRLF line ends.
    static QByteArray calendarFile(const QStringList &components)
    {
        QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                          QStringLiteral("PRODID:-//Other Program//Test//EN")};
        for (const QString &component : components)
            lines.append(component.trimmed().split(QLatin1Char('\n')));
        lines.append(QStringLiteral("END:VCALENDAR"));
        return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    }

    // A weekly meeting on Mondays at 10:00 in Berlin from 3 March 2025, its occurrence of
    // 24 March moved to Tuesday 25 March at 14:00.
    static QByteArray weeklySeries(const QString &uid)
    {
        return calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250303T100000
DTEND;TZID=Europe/Berlin:20250303T110000
RRULE:FREQ=WEEKLY;BYDAY=MO
SUMMARY:Weekly planning
END:VEVENT
BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
RECURRENCE-ID;TZID=Europe/Berlin:20250324T100000
DTSTART;TZID=Europe/Berlin:20250325T140000
DTEND;TZID=Europe/Berlin:20250325T150000
SUMMARY:Weekly planning (moved)
END:VEVENT)").arg(uid)});
    }

    // An all-day event every Monday from 3 March 2025, its occurrence of 17 March moved to
    // Wednesday 19 March.
    static QByteArray allDaySeries(const QString &uid)
    {
        return calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
DTSTART;VALUE=DATE:20250303
DTEND;VALUE=DATE:20250304
RRULE:FREQ=WEEKLY;COUNT=6
SUMMARY:Office day
END:VEVENT
BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
RECURRENCE-ID;VALUE=DATE:20250317
DTSTART;VALUE=DATE:20250319
DTEND;VALUE=DATE:20250320
SUMMARY:Office day (moved)
END:VEVENT)").arg(uid)});
    }

    // A single timed event on 5 March 2025 at 9:00 in Berlin.
    static QByteArray singleEvent(const QString &uid, const QString &title = QStringLiteral("Dentist"))
    {
        return calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:%1
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250305T090000
DTEND;TZID=Europe/Berlin:20250305T100000
SUMMARY:%2
END:VEVENT)").arg(uid, title)});
    }

private:
    // Sets one key of a JSON file in place; the store sees it at its next look at the accounts.
    void editJson(const QString &path, const QString &key, const QJsonValue &value)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot open %s", qPrintable(path));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        json.insert(key, value);
        file.resize(0);
        file.seek(0);
        file.write(QJsonDocument(json).toJson());
        file.close();
        m_store->refreshSources();
    }

    static inline int s_count = 0;
    QString m_root;
    std::shared_ptr<StoreAccess> m_access;
    FakeClock m_clock;
    std::unique_ptr<EventStore> m_store;
};

// Wall-clock time in Berlin, the zone the tests pin.
inline Date berlin(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

} // namespace talvor::test
