#pragma once

#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/StoreGateway.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QRandomGenerator;

namespace talvor::bench {

// The Qt application a benchmark run needs: the core one, or one for widgets on the offscreen
// platform.
enum class Application { Core, Widgets };

// Runs the benchmarks named on the command line in a private world: a temporary home (the
// real one is never touched), TZ pinned to Europe/Berlin and the Qt application the stores'
// asynchronous calls (and the widgets) need. `teardown` drops what the benchmarks built while
// the application and the home still exist.
int runBenchmarks(int argc, char **argv, const std::function<void()> &teardown = {},
                  Application application = Application::Core);

// The home of the running benchmarks.
QString home();

// An access file at `path` granting full access to events and reminders.
std::shared_ptr<StoreAccess> fullAccess(const QString &path);

// The options of an event store over `root`.
EventStore::Options storeOptions(const QString &root, std::shared_ptr<StoreAccess> access,
                                 const Clock *clock = nullptr);

// The folder of the store's default calendar (events) or list (reminders) in a new tree.
QString defaultCollectionFolder(EventStore &store, EntityType type);

// Writes `bytes` to `path`, or stops the run.
void writeFile(const QString &path, const QByteArray &bytes);

// One event file of a generated tree: a single hour-long event at a random hour of the five
// years from `firstDay`, every `seriesEvery`-th a daily or weekly series (none at 0); each with
// an alarm 15 minutes before.
QByteArray eventFile(int index, QRandomGenerator &random, int seriesEvery, QDate firstDay);
// One reminder file of a generated tree: due on `dueDay` at an hour the index picks, with an
// alarm 5 minutes before.
QByteArray reminderFile(int index, QDate dueDay);

// An event store tree at `root` behind the gateway, every entity type allowed; the access file
// sits beside the tree.
struct GatewayTree {
    GatewayTree(const QString &root, const Clock &clock, DiagnosticsCenter &diagnostics);

    // Writes an item file `name` into the default calendar or list of `type`.
    void writeItem(EntityType type, const QString &name, const QByteArray &bytes);

    QString root;
    std::shared_ptr<StoreAccess> access;
    StoreGateway storeGateway;

private:
    QString m_eventFolder;
    QString m_reminderFolder;
};

// The local object store kept at `path` and the schedule store over it.
struct LocalSchedules {
    LocalSchedules(const QString &path, const Clock &clock, DiagnosticsCenter &diagnostics);

    // Stores `lengths`, in any order, or stops the run.
    void store(QList<ScheduleStore::SyncRecord> lengths);

    LocalObjectStore local;
    ScheduleStore schedules;
};

// Fixtures built once per size, on first use.
template <typename Fixture> class BuiltPerSize {
public:
    Fixture &operator[](int size)
    {
        std::unique_ptr<Fixture> &built = m_built[size];
        if (!built)
            built = std::make_unique<Fixture>(size);
        return *built;
    }
    void clear() { m_built.clear(); }

private:
    std::map<int, std::unique_ptr<Fixture>> m_built;
};

} // namespace talvor::bench
