/*
 * Builds the surroundings the store benchmarks run in and the data they measure. runBenchmarks
 * sets up home, environment and Qt application before anything runs, and takes them down in
 * reverse. The fixtures write generated calendar files straight to disk, into folders named after
 * the opened store's default calendars; a failed write ends the process.
 */
#include "bench/support/BenchSupport.h"

#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace talvor::bench {

int runBenchmarks(int argc, char **argv, const std::function<void()> &teardown, Application application)
{
    const test::TemporaryHome temporaryHome;
    ::setenv("TZ", "Europe/Berlin", 1);
    // Declared after the home and so destroyed before it. It is constructed only once the
    // environment is set, because QApplication chooses its platform plugin in its constructor.
    std::unique_ptr<QCoreApplication> running;
    if (application == Application::Widgets) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        running = std::make_unique<QApplication>(argc, argv);
    } else {
        running = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Talvor"));
    benchmark::Initialize(&argc, argv);
    // Initialize has removed its own flags, so whatever is left is an error. No benchmark has run
    // yet, which is why this exit skips teardown.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (teardown)
        teardown();
    return 0;
}

QString home()
{
    return test::temporaryHome();
}

QByteArray eventFile(int index, QRandomGenerator &random, int seriesEvery, QDate firstDay)
{
    const QByteArray uid = "bench-" + QByteArray::number(index) + "@example.com";
    // Between 0 and 1824 days after firstDay, on the hour from 07:00 to 18:00.
    const QDateTime start(firstDay.addDays(random.bounded(5 * 365)), QTime(7 + random.bounded(12), 0),
                          QTimeZone("Europe/Berlin"));
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:" + uid
        + "\r\nDTSTAMP:20230101T000000Z\r\n";
    body += "DTSTART;TZID=Europe/Berlin:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
    body += "DTEND;TZID=Europe/Berlin:" + start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1()
        + "\r\n";
    // The first test also keeps zero out of the modulo. With seriesEvery 10, indexes 0 and 20
    // become weekly, 10 and 30 daily, and 11 stays single.
    if (seriesEvery > 0 && index % seriesEvery == 0)
        body += (index / seriesEvery) % 2 ? "RRULE:FREQ=DAILY\r\n" : "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n";
    body += "SUMMARY:Event " + QByteArray::number(index) + "\r\n";
    body += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return body;
}

QByteArray reminderFile(int index, QDate dueDay)
{
    // The last digit of the index picks an hour from 10 to 19: index 7 gives T170000, index 23
    // gives T130000.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" + QByteArray::number(index)
        + "@example.com\r\nDTSTAMP:20230101T000000Z\r\nSUMMARY:Task\r\nDUE:" + dueDay.toString(u"yyyyMMdd").toLatin1()
        + "T1" + QByteArray::number(index % 10)
        + "0000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
          "END:VTODO\r\nEND:VCALENDAR\r\n";
}

std::shared_ptr<StoreAccess> fullAccess(const QString &path)
{
    auto access = std::make_shared<StoreAccess>(path, nullptr);
    if (!access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess).hasValue() ||
        !access->setStatus(EntityType::Reminder, AuthorizationStatus::FullAccess).hasValue())
        qFatal("cannot store the access at %s", qPrintable(path));
    return access;
}

EventStore::Options storeOptions(const QString &root, std::shared_ptr<StoreAccess> access, const Clock *clock)
{
    EventStore::Options options;
    options.root = root;
    options.access = std::move(access);
    options.clock = clock;
    return options;
}

QString defaultCollectionFolder(EventStore &store, EntityType type)
{
    return store.root() + QStringLiteral("/local/") + store.defaultCalendar(type)->identifier.toLower();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The header's member order matters here: the gateway takes the access made before it, and both
// folder names are asked of the gateway's store. Only the clock's address is passed on, so the
// clock must outlive the tree.
GatewayTree::GatewayTree(const QString &root, const Clock &clock, DiagnosticsCenter &diagnostics)
    : root(root),
      access(fullAccess(root + QStringLiteral("-access.json"))),
      storeGateway(diagnostics, storeOptions(root, access, &clock)),
      m_eventFolder(defaultCollectionFolder(storeGateway.store(), EntityType::Event)),
      m_reminderFolder(defaultCollectionFolder(storeGateway.store(), EntityType::Reminder))
{
}

void GatewayTree::writeItem(EntityType type, const QString &name, const QByteArray &bytes)
{
    writeFile((type == EntityType::Event ? m_eventFolder : m_reminderFolder) + QLatin1Char('/') + name, bytes);
}

// The save callback captures this and reads local on each call, so the object must stay at one
// address; a moved one would leave the callback pointing at the old place.
LocalSchedules::LocalSchedules(const QString &path, const Clock &clock, DiagnosticsCenter &diagnostics)
    : local(openLocalObjectStore(false, path)),
      schedules(
          local.context, local.status, [this] { return local.context->save(); }, {}, clock, diagnostics)
{
}

void LocalSchedules::store(QList<ScheduleStore::SyncRecord> lengths)
{
    // Sorted as text, not by number: task-1, task-11, task-6.
    std::sort(lengths.begin(), lengths.end(), [](const auto &a, const auto &b) { return a.externalID < b.externalID; });
    if (!schedules.applySyncRecords({}, lengths).hasValue())
        qFatal("cannot fill the schedule store");
}

} // namespace talvor::bench
