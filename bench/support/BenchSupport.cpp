#include "bench/support/BenchSupport.h"

#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace talvor::bench {

int runBenchmarks(int argc, char **argv, const std::function<void()> &teardown, Application application)
{
    const test::TemporaryHome temporaryHome;
    ::setenv("TZ", "Europe/Berlin", 1);
    std::unique_ptr<QCoreApplication> running;
    if (application == Application::Widgets) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        running = std::make_unique<QApplication>(argc, argv);
    } else {
        running = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Talvor"));
    benchmark::Initialize(&argc, argv);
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

GatewayTree::GatewayTree(const QString &root, const Clock &clock, DiagnosticsCenter &diagnostics)
    : root(root),
      access(fullAccess(root + QStringLiteral("-access.json"))),
      eventKit(diagnostics, storeOptions(root, access, &clock)),
      m_eventFolder(defaultCollectionFolder(eventKit.store(), EntityType::Event)),
      m_reminderFolder(defaultCollectionFolder(eventKit.store(), EntityType::Reminder))
{
}

void GatewayTree::writeItem(EntityType type, const QString &name, const QByteArray &bytes)
{
    writeFile((type == EntityType::Event ? m_eventFolder : m_reminderFolder) + QLatin1Char('/') + name, bytes);
}

LocalSchedules::LocalSchedules(const QString &path, const Clock &clock, DiagnosticsCenter &diagnostics)
    : local(openLocalObjectStore(false, path)),
      schedules(
          local.context, local.status, [this] { return local.context->save(); }, {}, clock, diagnostics)
{
}

void LocalSchedules::store(QList<ScheduleStore::SyncRecord> lengths)
{
    std::sort(lengths.begin(), lengths.end(), [](const auto &a, const auto &b) { return a.externalID < b.externalID; });
    if (!schedules.applySyncRecords({}, lengths).hasValue())
        qFatal("cannot fill the schedule store");
}

} // namespace talvor::bench
