/*
 * Keeps one object per stored row and turns the edits made to those objects into a single store
 * write. Rows enter through registerRow; edits collect in the inserted, deleted and touched lists
 * beside the registry. fetch lays those lists over what the store selects, save empties them once
 * a write succeeded, and rollback empties them by restoring saved values. The touched list holds
 * raw pointers, so the registry must keep those objects alive while they are listed.
 */
#include "platform/objectstore/ObjectContext.h"

#include <QSet>

#include <algorithm>

namespace talvor {

ObjectContext::ObjectContext(std::shared_ptr<const ObjectModel> model, std::shared_ptr<ObjectStore> store, QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_store(std::move(store))
{
}

ObjectContext::~ObjectContext()
{
    // Callers may still own objects, so their context pointers are cleared before the context
    // goes.
    reset();
}

std::shared_ptr<ManagedObject> ObjectContext::insert(QStringView entityName)
{
    const auto entity = m_model->entity(entityName);
    if (!entity)
        return nullptr;
    ObjectPointer object = entity->makeObject();
    object->m_state = ManagedObject::State::Inserted;
    object->m_context = this;
    m_inserted.append(object);
    return object;
}

void ObjectContext::deleteObject(const std::shared_ptr<ManagedObject> &object)
{
    if (!object || object->m_context != this)
        return;
    if (object->isInserted()) {
        m_inserted.removeOne(object);
        detach(*object);
    } else if (object->isRegistered()) {
        // The object stays in the registry until save, so rollback can bring it back and a fetch
        // that meets its row sees the mark and leaves it out. A second delete does nothing, as
        // neither branch takes the Deleted state.
        object->m_state = ManagedObject::State::Deleted;
        m_deleted.append(object);
    }
}

void ObjectContext::objectChanged(ManagedObject *object)
{
    if (!object->m_touched) {
        object->m_touched = true;
        m_touched.push_back(object);
    }
}

// Errs towards true: a touched object counts even when its values are back at the saved ones,
// which merely costs the fetch its limit in SQL.
bool ObjectContext::hasPendingChanges(const EntityDescription *entity) const
{
    const auto ofEntity = [entity](const ManagedObject *object) { return &object->entity() == entity; };
    return std::any_of(m_inserted.begin(), m_inserted.end(), [&](const ObjectPointer &o) { return ofEntity(o.get()); })
           || std::any_of(m_deleted.begin(), m_deleted.end(), [&](const ObjectPointer &o) { return ofEntity(o.get()); })
           || std::any_of(m_touched.begin(), m_touched.end(), ofEntity);
}

ObjectContext::ObjectPointer ObjectContext::registerRow(const std::shared_ptr<const EntityDescription> &entity,
                                                        qint64 primaryKey, QList<AttributeValue> &&values)
{
    QHash<qint64, ObjectPointer> &objects = m_registered[entity.get()];
    const auto known = objects.constFind(primaryKey);
    if (known == objects.constEnd()) {
        ObjectPointer object = entity->makeObject();
        object->m_values = values;
        object->m_saved = std::move(values);
        object->m_primaryKey = primaryKey;
        object->m_state = ManagedObject::State::Registered;
        object->m_context = this;
        objects.insert(primaryKey, object);
        return object;
    }
    ManagedObject &object = **known;
    if (!object.m_touched) {
        object.m_values = values;
        object.m_saved = std::move(values);
        return *known;
    }
    // changed(i) compares with the old saved value, so it must run before m_saved[i] is replaced.
    // Say an attribute was saved as 1 and set to 2, and the row brings 3: the value stays 2 and
    // the saved one becomes 3, which is what rollback then restores. An unchanged attribute takes
    // 3 in both.
    for (int i = 0; i < values.size(); ++i) {
        if (!object.changed(i))
            object.m_values[i] = values[i];
        object.m_saved[i] = std::move(values[i]);
    }
    return *known;
}

void ObjectContext::appendPending(const EntityDescription *entity, const Predicate &predicate,
                                  QList<ObjectPointer> &result) const
{
    QSet<const ManagedObject *> found;
    for (const ObjectPointer &object : result)
        found.insert(object.get());
    bool appended = false;
    // Finds objects whose current values match although their stored ones did not, which SQL
    // cannot see.
    for (ManagedObject *object : m_touched) {
        if (&object->entity() != entity || object->isDeleted() || found.contains(object) || !predicate.matches(*object))
            continue;
        result.append(m_registered.value(entity).value(object->primaryKey()));
        appended = true;
    }
    // Keys 2 and 7 from the store and a touched 5 become 2, 5, 7. Inserted objects follow after
    // the sort, in insertion order, because their key is still 0 and would put them first.
    if (appended)
        std::stable_sort(result.begin(), result.end(),
                         [](const ObjectPointer &a, const ObjectPointer &b) { return a->primaryKey() < b->primaryKey(); });
    for (const ObjectPointer &object : m_inserted) {
        if (&object->entity() == entity && predicate.matches(*object))
            result.append(object);
    }
}

Result<QList<std::shared_ptr<ManagedObject>>, ObjectStoreError> ObjectContext::fetch(const FetchRequest &request)
{
    if (!m_store)
        return Failure{ObjectStoreError{ObjectStoreError::Kind::NoStore, {}, {}, 0}};
    const auto entity = m_model->entity(request.entity);
    if (!entity)
        return Failure{ObjectStoreError{ObjectStoreError::Kind::ReadFailed, m_store->description().path,
                                        QStringLiteral("no entity %1").arg(request.entity), 0}};
    // With unsaved changes the stored rows alone cannot say which are the first `limit` matches.
    const bool pending = hasPendingChanges(entity.get());
    QList<ObjectPointer> result;
    const Predicate &predicate = request.predicate;
    // Suppose the limit is 2, rows 1, 2 and 3 match, and 1 is deleted here: a limit in SQL would
    // leave just 2, whereas reading all rows gives 2 and 3.
    auto selected = m_store->select(*entity, predicate, pending ? std::nullopt : request.limit,
                                    [&](qint64 primaryKey, QList<AttributeValue> &&values) {
                                        ObjectPointer object = registerRow(entity, primaryKey, std::move(values));
                                        // SQL judged the stored values; an object with unsaved
                                        // changes is judged again by its current ones.
                                        if (object->isDeleted() || (object->hasChanges() && !predicate.matches(*object)))
                                            return;
                                        result.append(std::move(object));
                                    });
    if (!selected)
        return Failure{selected.error()};
    if (pending)
        appendPending(entity.get(), predicate, result);
    // The limit applies after the merge; a negative one gives an empty list.
    if (request.limit && result.size() > *request.limit)
        result.resize(std::max(*request.limit, 0));
    return result;
}

bool ObjectContext::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_deleted.isEmpty()
           || std::any_of(m_touched.begin(), m_touched.end(), [](const ManagedObject *o) { return o->hasChanges(); });
}

// Needs a store, since the error carries its path; save checks for one first.
Result<void, ObjectStoreError> ObjectContext::validate(const ManagedObject &object) const
{
    const QList<AttributeDescription> &attributes = object.entity().attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        if (!attributes[i].optional && std::holds_alternative<std::monostate>(object.value(i)))
            return Failure{ObjectStoreError{ObjectStoreError::Kind::InvalidValue, m_store->description().path,
                                            QStringLiteral("%1.%2 has no value").arg(object.entity().name(), attributes[i].name),
                                            0}};
    }
    return {};
}

Result<void, ObjectStoreError> ObjectContext::save()
{
    if (!hasChanges())
        return {};
    if (!m_store)
        return Failure{ObjectStoreError{ObjectStoreError::Kind::NoStore, {}, {}, 0}};
    // The context's own state stays untouched until the write has succeeded, so a failed
    // validation or write leaves the edits ready for another save.
    QList<ManagedObject *> deleted, updated, inserted;
    ObjectChanges changes;
    for (const ObjectPointer &object : std::as_const(m_deleted)) {
        deleted.append(object.get());
        changes.deleted.append(object);
    }
    for (ManagedObject *object : m_touched) {
        if (object->isDeleted() || !object->hasChanges())
            continue;
        if (auto valid = validate(*object); !valid)
            return valid;
        updated.append(object);
        changes.updated.append(m_registered.value(&object->entity()).value(object->primaryKey()));
    }
    for (const ObjectPointer &object : std::as_const(m_inserted)) {
        if (auto valid = validate(*object); !valid)
            return valid;
        inserted.append(object.get());
    }
    auto keys = m_store->write(deleted, updated, inserted);
    if (!keys)
        return Failure{keys.error()};

    for (ManagedObject *object : m_touched) {
        object->m_touched = false;
        object->m_saved = object->m_values;
    }
    m_touched.clear();
    for (qsizetype i = 0; i < m_inserted.size(); ++i) {
        ManagedObject &object = *m_inserted[i];
        // The store answers keys in the order of the list it was given, which was built from
        // m_inserted, so index i pairs the two.
        object.m_primaryKey = keys->at(i);
        object.m_state = ManagedObject::State::Registered;
        object.m_saved = object.m_values;
        m_registered[&object.entity()].insert(object.m_primaryKey, m_inserted[i]);
    }
    changes.inserted = std::exchange(m_inserted, {});
    for (const ObjectPointer &object : std::exchange(m_deleted, {})) {
        m_registered[&object->entity()].remove(object->primaryKey());
        detach(*object);
    }
    // Emitted last, when the lists are already empty, so a slot sees the context in its saved
    // state. Objects in changes.deleted are detached by then but keep their key and values.
    Q_EMIT saved(changes);
    return {};
}

void ObjectContext::rollback()
{
    for (const ObjectPointer &object : std::exchange(m_inserted, {}))
        detach(*object);
    // Deleted objects never left the registry, so only their state needs restoring here; values
    // set on them return through the touched list.
    for (const ObjectPointer &object : std::exchange(m_deleted, {}))
        object->m_state = ManagedObject::State::Registered;
    for (ManagedObject *object : std::exchange(m_touched, {})) {
        object->m_touched = false;
        object->m_values = object->m_saved;
    }
}

void ObjectContext::reset()
{
    for (const ObjectPointer &object : std::exchange(m_inserted, {}))
        detach(*object);
    // Deleted and touched objects are in the registry too, so the last loop detaches them.
    m_deleted.clear();
    m_touched.clear();
    for (const auto &objects : std::exchange(m_registered, {})) {
        for (const ObjectPointer &object : objects)
            detach(*object);
    }
}

void ObjectContext::detach(ManagedObject &object)
{
    object.m_state = ManagedObject::State::Detached;
    object.m_context = nullptr;
    object.m_touched = false;
}

} // namespace talvor
