#pragma once

#include "core/Result.h"
#include "platform/objectstore/FetchRequest.h"
#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/ObjectChanges.h"
#include "platform/objectstore/ObjectModel.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/ObjectStoreError.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

namespace talvor {

// A unit of work over a store. It holds one object per stored row (an identity map),
// tracks what was inserted, changed and deleted since the last save, writes all of that in
// one transaction, and can roll back to the saved values. A fetch sees the context's own
// unsaved changes; a value changed here is kept when a fetch brings a newer stored value
// (the change wins attribute by attribute). Main thread only.
class ObjectContext : public QObject {
    Q_OBJECT

public:
    // Without a store (none could be loaded) every fetch, and every save with changes, fails
    // with NoStore.
    ObjectContext(std::shared_ptr<const ObjectModel> model, std::shared_ptr<ObjectStore> store,
                  QObject *parent = nullptr);
    ~ObjectContext() override;

    const std::shared_ptr<const ObjectModel> &model() const { return m_model; }
    const std::shared_ptr<ObjectStore> &store() const { return m_store; }

    // A new object of the entity, saved with the next save; none for an unknown entity.
    std::shared_ptr<ManagedObject> insert(QStringView entity);
    // Marks an object of this context for deletion; an object not saved yet just leaves.
    void deleteObject(const std::shared_ptr<ManagedObject> &object);

    Result<QList<std::shared_ptr<ManagedObject>>, ObjectStoreError> fetch(const FetchRequest &request);

    bool hasChanges() const;
    // Writes every change in one transaction. Nothing to write: nothing happens. On failure
    // nothing was written and the context keeps its changes. On success `saved` follows.
    Result<void, ObjectStoreError> save();
    // Drops every unsaved change: inserted objects leave, deleted ones come back, changed
    // values return to the saved ones.
    void rollback();
    // Lets go of every object; the next fetch reads afresh.
    void reset();

Q_SIGNALS:
    void saved(const talvor::ObjectChanges &changes);

private:
    friend class ManagedObject;
    using ObjectPointer = std::shared_ptr<ManagedObject>;

    void objectChanged(ManagedObject *object);
    bool hasPendingChanges(const EntityDescription *entity) const;
    ObjectPointer registerRow(const std::shared_ptr<const EntityDescription> &entity, qint64 primaryKey,
                              QList<AttributeValue> &&values);
    void appendPending(const EntityDescription *entity, const Predicate &predicate, QList<ObjectPointer> &result) const;
    Result<void, ObjectStoreError> validate(const ManagedObject &object) const;
    void detach(ManagedObject &object);

    std::shared_ptr<const ObjectModel> m_model;
    std::shared_ptr<ObjectStore> m_store;
    QHash<const EntityDescription *, QHash<qint64, ObjectPointer>> m_registered;
    QList<ObjectPointer> m_inserted;
    QList<ObjectPointer> m_deleted;
    // Registered objects whose values were set since the last save, in the order of the first set.
    std::vector<ManagedObject *> m_touched;
};

} // namespace talvor
