/*
 * Gives a test its own calendar tree on disk, a store over it, and a way past the store to the
 * files themselves. The fixture's store and further stores from open() share one StoreAccess and
 * one FakeClock, so a test can change access or time under stores that are already open. The file
 * helpers find a collection's folder by walking the tree for its identifier, without asking the
 * store, and so work while access is denied. The two free functions at the end make the instants
 * tests compare with.
 */
#pragma once

#include "core/DurableFile.h"
#include "platform/eventstore/EventStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace talvor::test {

// A fresh calendar tree in the test's home with full access granted, and stores over it.
class StoreFixture {
public:
    // The counter gives this fixture a folder of its own, so two fixtures in one test do not see
    // each other's files. Access is granted for both entity types before the store is opened.
    StoreFixture()
        : m_root(QDir(temporaryHome()).filePath(QStringLiteral("trees/tree-%1").arg(++s_count))),
          m_access(std::make_shared<StoreAccess>(m_root + QStringLiteral("-access.json"),
                                                 std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess))),
          m_clock(Date::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC)))
    {
        (void)m_access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess);
        (void)m_access->setStatus(EntityType::Reminder, AuthorizationStatus::FullAccess);
        m_store = open();
    }

    const QString &root() const { return m_root; }
    EventStore &store() { return *m_store; }
    StoreAccess &access() { return *m_access; }
    FakeClock &clock() { return m_clock; }

    // Another store over the same tree.
    std::unique_ptr<EventStore> open(int changeDelay = 20, bool checkBeforeAnswering = false,
                                     qsizetype firstReadFiles = EventStore::Options().firstReadFiles)
    {
        EventStore::Options options;
        options.checkBeforeAnswering = checkBeforeAnswering;
        options.firstReadFiles = firstReadFiles;
        options.root = m_root;
        options.access = m_access;
        // A plain pointer to the fixture's clock: a store from open() belongs to the caller and
        // must be gone before the fixture is.
        options.clock = &m_clock;
        options.changeDelayMilliseconds = changeDelay;
        return std::make_unique<EventStore>(options);
    }

    // Call it while access for the type is granted: without access defaultCalendar() answers
    // nothing and there is no value to take.
    StoreCalendar calendar(EntityType type = EntityType::Event) { return *m_store->defaultCalendar(type); }

    // The folder of a collection, found by the identifier in its calendar.json.
    QString folderOf(const StoreCalendar &calendar) const
    {
        QDirIterator files(m_root, {QStringLiteral("calendar.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            (void)file.open(QIODevice::ReadOnly);
            if (QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("identifier")).toString() == calendar.identifier)
                return QFileInfo(path).absolutePath();
        }
        // Empty when no calendar.json in the tree holds the identifier.
        return {};
    }

    // Writes a file into a collection as another program would (in place, not atomically).
    void put(const StoreCalendar &calendar, const QString &fileName, const QByteArray &bytes) const
    {
        QFile file(folderOf(calendar) + QLatin1Char('/') + fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QFAIL("cannot write the file");
        file.write(bytes);
    }

    QByteArray read(const StoreCalendar &calendar, const QString &fileName) const
    {
        QFile file(folderOf(calendar) + QLatin1Char('/') + fileName);
        // A file that cannot be opened reads as empty bytes, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList files(const StoreCalendar &calendar) const
    {
        return QDir(folderOf(calendar)).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    }

    static QByteArray fixture(const QString &name)
    {
        QFile file(QStringLiteral(EVENTSTORE_FIXTURES "/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Copies a fixture into the default calendar (or list) and answers its file name.
    QString putFixture(const QString &name, EntityType type = EntityType::Event)
    {
        put(calendar(type), name, fixture(name));
        return name;
    }

private:
    static inline int s_count = 0;
    QString m_root;
    std::shared_ptr<StoreAccess> m_access;
    FakeClock m_clock;
    // Declared last and so destroyed first, while the clock it was given still exists.
    std::unique_ptr<EventStore> m_store;
};

// Local wall-clock time in Berlin, the zone the tests pin.
inline Date berlin(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Summer time counts: berlin(2025, 4, 17, 10, 30) is 08:30 UTC, while berlin(2025, 3, 1) is
    // 23:00 UTC on 28 February.
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

inline Date utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
}

} // namespace talvor::test
