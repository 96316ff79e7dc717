#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/objectstore/AttributeValue.h"
#include "platform/objectstore/ObjectModel.h"
#include "platform/objectstore/ObjectStoreError.h"
#include "platform/objectstore/Predicate.h"
#include "platform/objectstore/StoreDescription.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace talvor {

class ManagedObject;

// A loaded store: one SQLite database (a file in WAL mode with full syncs, or memory) that
// holds the objects of a model. Contexts read and write through it. Main thread only.
class ObjectStore {
public:
    // The steps of a load, in order; each can fail on its own.
    enum class LoadStage { Open, IntegrityCheck, Schema, Migration };
    // Consulted before each stage of every load; an error it returns fails the load at that
    // stage as if the database had. Lets tests produce failures the file system will not.
    using FaultInjector = std::function<std::optional<ObjectStoreError>(const StoreDescription &, LoadStage)>;

    // Opens or creates the database, checks its integrity, and brings its schema to the
    // model's version in one transaction. Fails on a file that cannot be opened, is not a
    // database, fails quick_check, has an unknown or newer schema, or cannot be migrated;
    // a failed load leaves an existing database as it was.
    static Result<std::shared_ptr<ObjectStore>, ObjectStoreError> load(const StoreDescription &description,
                                                                       std::shared_ptr<const ObjectModel> model,
                                                                       const FaultInjector &faults = {});

    const StoreDescription &description() const { return m_description; }
    const std::shared_ptr<const ObjectModel> &model() const { return m_model; }

    // Calls `row` with the key and the values of each stored object of `entity` that matches,
    // in key order, at most `limit` of them.
    using RowVisitor = std::function<void(qint64 primaryKey, QList<AttributeValue> &&values)>;
    Result<void, ObjectStoreError> select(const EntityDescription &entity, const Predicate &predicate,
                                          std::optional<int> limit, const RowVisitor &row);

    // Deletes, updates (the changed attributes) and inserts the objects in one transaction,
    // all or nothing; answers the keys of the inserted objects in order.
    Result<QList<qint64>, ObjectStoreError> write(const QList<ManagedObject *> &deleted,
                                                  const QList<ManagedObject *> &updated,
                                                  const QList<ManagedObject *> &inserted);

private:
    ObjectStore(StoreDescription description, std::shared_ptr<const ObjectModel> model, SqliteDatabase database);

    Result<SqliteStatement *, SqliteError> statement(const QString &sql);
    Result<QList<qint64>, SqliteError> writeRows(const QList<ManagedObject *> &deleted,
                                                 const QList<ManagedObject *> &updated,
                                                 const QList<ManagedObject *> &inserted);
    ObjectStoreError error(ObjectStoreError::Kind kind, const SqliteError &cause) const;

    StoreDescription m_description;
    std::shared_ptr<const ObjectModel> m_model;
    SqliteDatabase m_database;
    // Declared after the database, so that they are finalized before it closes.
    std::unordered_map<QString, SqliteStatement> m_statements;
};

} // namespace talvor
