/*
 * Opens an SQLite database, refuses it unless its integrity and schema check out, and then moves
 * entity rows between it and memory. load runs openDatabase, quickCheck and prepareSchema in that
 * order on a bare connection and creates the store only when they passed, so select and write can
 * rely on the model's tables. Both take their statements from a cache keyed by SQL text and pass
 * values as bound parameters. Inner helpers report SqliteError, which the outer functions turn
 * into ObjectStoreError with the database's path.
 */
#include "platform/objectstore/ObjectStore.h"

#include "core/sqlite/SqliteTransaction.h"
#include "platform/objectstore/EntitySql.h"
#include "platform/objectstore/ManagedObject.h"

#include <sqlite3.h>

#include <algorithm>

namespace talvor {
namespace {

constexpr int busyTimeoutMilliseconds = 5000;

using Kind = ObjectStoreError::Kind;

ObjectStoreError loadError(const StoreDescription &description, Kind kind, QString detail, int sqliteCode = 0)
{
    return ObjectStoreError{kind, description.path, std::move(detail), sqliteCode};
}

// SQLite reads a file's header on first use, not on opening, so a file that is no database may
// fail only at a later step such as quickCheck. That code therefore overrides whatever kind the
// caller passed.
ObjectStoreError fromSqlite(const StoreDescription &description, Kind kind, const SqliteError &cause)
{
    if (cause.primaryCode() == SQLITE_NOTADB)
        kind = Kind::NotADatabase;
    return loadError(description, kind, cause.message, cause.code);
}

Result<SqliteDatabase, ObjectStoreError> openDatabase(const StoreDescription &description)
{
    auto database = description.kind == StoreDescription::Kind::InMemory ? SqliteDatabase::openInMemory()
                                                                          : SqliteDatabase::open(description.path);
    if (!database)
        return Failure{fromSqlite(description, Kind::CannotOpen, database.error())};
    if (auto timeout = database->setBusyTimeout(busyTimeoutMilliseconds); !timeout)
        return Failure{fromSqlite(description, Kind::CannotOpen, timeout.error())};
    // Until the load succeeded, closing leaves a "-wal" file as it was, so that whoever copies
    // a database that failed to load finds all of it.
    if (auto kept = database->setCheckpointOnClose(false); !kept)
        return Failure{fromSqlite(description, Kind::CannotOpen, kept.error())};
    return std::move(database).value();
}

// Runs the model's migrations from `version` and adds what is missing, in one transaction.
Result<void, SqliteError> migrate(SqliteDatabase &database, const ObjectModel &model, int version)
{
    auto transaction = SqliteTransaction::begin(database);
    if (!transaction)
        return Failure{transaction.error()};
    // Stored version 2 and model version 4 apply the migrations from 2 and from 3. A version
    // without a migration is passed over, which suits steps that only add schema.
    for (int from = std::max(version, 1); from < model.version(); ++from) {
        if (const ObjectModel::Migration *migration = model.migration(from)) {
            if (auto migrated = migration->apply(database); !migrated)
                return migrated;
        }
    }
    for (const auto &entity : model.entities()) {
        if (auto added = EntitySql::addMissingSchema(database, *entity); !added)
            return added;
    }
    // Stamped inside the transaction, so the new version number and the changes it stands for
    // arrive together or not at all.
    if (auto stamped = database.setUserVersion(model.version()); !stamped)
        return stamped;
    return transaction->commit();
}

using Inject = std::function<std::optional<ObjectStoreError>(ObjectStore::LoadStage)>;

Result<void, ObjectStoreError> prepareSchema(SqliteDatabase &database, const StoreDescription &description,
                                             const ObjectModel &model, const Inject &inject)
{
    using Stage = ObjectStore::LoadStage;
    if (auto injected = inject(Stage::Schema))
        return Failure{*injected};
    auto version = database.userVersion();
    if (!version)
        return Failure{fromSqlite(description, Kind::UnknownSchema, version.error())};
    if (*version > model.version())
        return Failure{loadError(description, Kind::NewerSchema,
                                 QStringLiteral("schema version %1, this version of %2 reads up to %3")
                                     .arg(*version)
                                     .arg(model.name())
                                     .arg(model.version()))};
    // 0 is SQLite's default for a database nobody stamped. Without tables it is taken as new; with
    // tables its schema is unknown, and adding the model's tables would mix the two.
    if (*version == 0) {
        auto tables = EntitySql::hasTables(database);
        if (!tables)
            return Failure{fromSqlite(description, Kind::UnknownSchema, tables.error())};
        if (*tables)
            return Failure{loadError(description, Kind::UnknownSchema, QStringLiteral("tables without a schema version"))};
    }
    // SQLite cannot switch to WAL inside a transaction, so this precedes migrate; an in-memory
    // database does not support WAL. Coming after the version checks, it leaves the journal mode
    // of a file refused there alone.
    if (description.kind == StoreDescription::Kind::SQLite) {
        if (auto journal = database.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL")); !journal)
            return Failure{fromSqlite(description, Kind::CannotOpen, journal.error())};
    }
    // Missing tables and columns are added only on this path. A model that gains an attribute must
    // raise its version, or an existing database goes straight to checkSchema without the new
    // column.
    if (*version < model.version()) {
        // A new database holds nothing to migrate, so a failure there counts as one to open it.
        const Kind kind = *version == 0 ? Kind::CannotOpen : Kind::MigrationFailed;
        if (auto injected = inject(Stage::Migration))
            return Failure{*injected};
        if (auto migrated = migrate(database, model, *version); !migrated)
            return Failure{fromSqlite(description, kind, migrated.error())};
    }
    for (const auto &entity : model.entities()) {
        if (auto checked = EntitySql::checkSchema(database, *entity); !checked)
            return Failure{loadError(description, Kind::UnknownSchema, checked.error())};
    }
    return {};
}

} // namespace

Result<std::shared_ptr<ObjectStore>, ObjectStoreError> ObjectStore::load(const StoreDescription &description,
                                                                         std::shared_ptr<const ObjectModel> model,
                                                                         const FaultInjector &faults)
{
    const Inject inject = [&](LoadStage stage) { return faults ? faults(description, stage) : std::nullopt; };
    if (auto injected = inject(LoadStage::Open))
        return Failure{*injected};
    auto database = openDatabase(description);
    if (!database)
        return Failure{database.error()};
    if (auto injected = inject(LoadStage::IntegrityCheck))
        return Failure{*injected};
    // Runs before prepareSchema so that no migration writes into a damaged file. Failures other
    // than corruption, a lock for example, do not prove damage and give CannotOpen.
    if (auto checked = database->quickCheck(); !checked)
        return Failure{fromSqlite(description, checked.error().primaryCode() == SQLITE_CORRUPT ? Kind::Damaged : Kind::CannotOpen,
                                  checked.error())};
    if (auto schema = prepareSchema(*database, description, *model, inject); !schema)
        return Failure{schema.error()};
    // The returns above close the connection with checkpoints still off; from here on, closing may
    // fold the WAL file into the database.
    if (auto checkpoint = database->setCheckpointOnClose(true); !checkpoint)
        return Failure{fromSqlite(description, Kind::CannotOpen, checkpoint.error())};
    return std::shared_ptr<ObjectStore>(new ObjectStore(description, std::move(model), std::move(database).value()));
}

ObjectStore::ObjectStore(StoreDescription description, std::shared_ptr<const ObjectModel> model, SqliteDatabase database)
    : m_description(std::move(description)), m_model(std::move(model)), m_database(std::move(database))
{
}

// The pointer stays valid as the cache grows, because unordered_map does not move its elements. It
// serves one use at a time: asking for the same SQL again resets the statement, so a row visitor
// must not run the query it is being called from.
Result<SqliteStatement *, SqliteError> ObjectStore::statement(const QString &sql)
{
    auto cached = m_statements.find(sql);
    if (cached == m_statements.end()) {
        auto prepared = m_database.prepare(sql);
        if (!prepared)
            return Failure{prepared.error()};
        cached = m_statements.emplace(sql, std::move(prepared).value()).first;
    }
    cached->second.reset();
    cached->second.clearBindings();
    return &cached->second;
}

ObjectStoreError ObjectStore::error(ObjectStoreError::Kind kind, const SqliteError &cause) const
{
    return ObjectStoreError{kind, m_description.path, cause.message, cause.code};
}

Result<void, ObjectStoreError> ObjectStore::select(const EntityDescription &entity, const Predicate &predicate,
                                                   std::optional<int> limit, const RowVisitor &row)
{
    auto sql = predicate.sql(entity);
    if (!sql)
        return Failure{ObjectStoreError{Kind::ReadFailed, m_description.path,
                                        QStringLiteral("%1 has no attribute %2").arg(entity.name(), sql.error())}};
    QList<SqliteValue> parameters = sql->parameters;
    // LIMIT comes after WHERE in SQL, so its value is bound last.
    if (limit)
        parameters.append(qint64(*limit));
    auto query = statement(EntitySql::select(entity, sql->where, limit.has_value()));
    if (!query)
        return Failure{error(Kind::ReadFailed, query.error())};
    SqliteStatement &rows = **query;
    if (auto bound = rows.bindAll(parameters); !bound)
        return Failure{error(Kind::ReadFailed, bound.error())};
    const QList<AttributeDescription> &attributes = entity.attributes();
    for (;;) {
        auto stepped = rows.step();
        if (!stepped) {
            rows.reset();
            return Failure{error(Kind::ReadFailed, stepped.error())};
        }
        if (!*stepped)
            break;
        QList<AttributeValue> values;
        values.reserve(attributes.size());
        // Column 0 is the key, so attribute i is read from column i + 1. This needs the selected
        // columns to be in the order of the entity's attributes.
        for (int i = 0; i < attributes.size(); ++i)
            values.append(readAttributeValue(rows, i + 1, attributes[i].type));
        row(rows.int64(0), std::move(values));
    }
    // A statement left unreset can hold its read transaction open and keep a checkpoint from
    // completing, so the error exit in the loop resets it as well.
    rows.reset();
    return {};
}

Result<QList<qint64>, ObjectStoreError> ObjectStore::write(const QList<ManagedObject *> &deleted,
                                                           const QList<ManagedObject *> &updated,
                                                           const QList<ManagedObject *> &inserted)
{
    auto keys = writeRows(deleted, updated, inserted);
    if (!keys)
        return Failure{error(Kind::SaveFailed, keys.error())};
    return std::move(keys).value();
}

Result<QList<qint64>, SqliteError> ObjectStore::writeRows(const QList<ManagedObject *> &deleted,
                                                          const QList<ManagedObject *> &updated,
                                                          const QList<ManagedObject *> &inserted)
{
    const auto run = [this](const QString &sql, const QList<SqliteValue> &parameters) -> Result<void, SqliteError> {
        auto prepared = statement(sql);
        if (!prepared)
            return Failure{prepared.error()};
        if (auto bound = (*prepared)->bindAll(parameters); !bound)
            return bound;
        // The outcome is kept first and the statement reset either way, so it is not still active
        // when the transaction ends.
        auto done = (*prepared)->run();
        (*prepared)->reset();
        return done;
    };
    auto transaction = SqliteTransaction::begin(m_database);
    if (!transaction)
        return Failure{transaction.error()};
    for (ManagedObject *object : deleted) {
        if (auto removed = run(EntitySql::remove(object->entity()), {object->primaryKey()}); !removed)
            return Failure{removed.error()};
    }
    for (ManagedObject *object : updated) {
        QList<int> changed;
        QList<SqliteValue> parameters;
        for (int i = 0; i < object->entity().attributes().size(); ++i) {
            // Only differing columns are written, so what another connection changed in the rest
            // of the row survives. With attributes 0 and 2 changed on key 7, the parameters are
            // value 0, value 2 and then 7, as the key belongs to the WHERE clause.
            if (object->changed(i)) {
                changed.append(i);
                parameters.append(toSqliteValue(object->value(i)));
            }
        }
        // An UPDATE that sets no column is not valid SQL. The context's save filters such objects
        // out, but write takes whatever list it is given.
        if (changed.isEmpty())
            continue;
        parameters.append(object->primaryKey());
        if (auto written = run(EntitySql::update(object->entity(), changed), parameters); !written)
            return Failure{written.error()};
    }
    QList<qint64> keys;
    for (ManagedObject *object : inserted) {
        QList<SqliteValue> parameters;
        for (int i = 0; i < object->entity().attributes().size(); ++i)
            parameters.append(toSqliteValue(object->value(i)));
        if (auto written = run(EntitySql::insert(object->entity()), parameters); !written)
            return Failure{written.error()};
        // Read right after its own insert, since the next one overwrites it. Keys must keep the
        // order of `inserted`, as the context matches them to its objects by index.
        keys.append(m_database.lastInsertRowId());
    }
    if (auto committed = transaction->commit(); !committed)
        return Failure{committed.error()};
    return keys;
}

} // namespace talvor
