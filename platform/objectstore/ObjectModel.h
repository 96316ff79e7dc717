#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/objectstore/EntityDescription.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace talvor {

// The entities of a store and the schema version they make. A database records the version
// it was written with (PRAGMA user_version); loading an older one runs the migrations from
// its version up, and then adds what the model has and the database lacks (tables, columns,
// indexes), so a model that only adds entities or optional attributes needs no migration of
// its own.
class ObjectModel {
public:
    // Turns a database of `fromVersion` into one of `fromVersion + 1`; runs inside the
    // loading transaction.
    struct Migration {
        int fromVersion = 0;
        std::function<Result<void, SqliteError>(SqliteDatabase &)> apply;
    };

    // `version` is at least 1.
    ObjectModel(QString name, int version, QList<std::shared_ptr<const EntityDescription>> entities,
                QList<Migration> migrations = {});

    const QString &name() const { return m_name; }
    int version() const { return m_version; }
    const QList<std::shared_ptr<const EntityDescription>> &entities() const { return m_entities; }
    // None when the model has no such entity.
    std::shared_ptr<const EntityDescription> entity(QStringView name) const;
    // The migration from `fromVersion`, or none.
    const Migration *migration(int fromVersion) const;

private:
    QString m_name;
    int m_version;
    QList<std::shared_ptr<const EntityDescription>> m_entities;
    QList<Migration> m_migrations;
};

} // namespace talvor
