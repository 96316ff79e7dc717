/*
 * Looks up entities by name and migrations by starting version, walking lists fixed at
 * construction and taking the first match.
 */
#include "platform/objectstore/ObjectModel.h"

namespace talvor {

ObjectModel::ObjectModel(QString name, int version, QList<std::shared_ptr<const EntityDescription>> entities,
                         QList<Migration> migrations)
    : m_name(std::move(name)), m_version(version), m_entities(std::move(entities)), m_migrations(std::move(migrations))
{
    Q_ASSERT(m_version >= 1);
}

std::shared_ptr<const EntityDescription> ObjectModel::entity(QStringView name) const
{
    for (const auto &entity : m_entities) {
        if (entity->name() == name)
            return entity;
    }
    return nullptr;
}

const ObjectModel::Migration *ObjectModel::migration(int fromVersion) const
{
    for (const Migration &migration : m_migrations) {
        if (migration.fromVersion == fromVersion)
            return &migration;
    }
    // None is a normal answer: the store's migrate passes over that step and relies on adding the
    // missing schema afterwards.
    return nullptr;
}

} // namespace talvor
