#pragma once

#include "platform/objectstore/AttributeValue.h"
#include "platform/objectstore/EntityDescription.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace talvor {

class ObjectContext;

// One object of an entity, as a context holds it: its current values and the values last
// saved. A context gives out at most one object per stored row, so identity is object
// identity. Subclasses add typed accessors and no behaviour. Main thread only, like its context.
class ManagedObject {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *m_entity; }
    // The row's key; 0 until the object was saved.
    qint64 primaryKey() const { return m_primaryKey; }

    // No value for an attribute the entity does not have.
    AttributeValue value(QStringView attribute) const;
    const AttributeValue &value(int attributeIndex) const { return m_values[attributeIndex]; }
    // The value as it was last saved or fetched.
    const AttributeValue &savedValue(int attributeIndex) const { return m_saved[attributeIndex]; }
    // A value of another type than the attribute's, or for an attribute the entity does not
    // have, is refused.
    bool setValue(QStringView attribute, AttributeValue value);
    bool setValue(int attributeIndex, AttributeValue value);

    // Inserted into a context and not saved yet.
    bool isInserted() const { return m_state == State::Inserted; }
    // Marked for deletion in its context.
    bool isDeleted() const { return m_state == State::Deleted; }
    // Saved or fetched, and still held by its context.
    bool isRegistered() const { return m_state == State::Registered; }
    // Inserted, deleted, or holding a value other than the saved one.
    bool hasChanges() const;
    bool changed(int attributeIndex) const { return !(m_values[attributeIndex] == m_saved[attributeIndex]); }

protected:
    template <typename T>
    std::optional<T> valueAs(int attributeIndex) const
    {
        if (const T *typed = std::get_if<T>(&m_values[attributeIndex]))
            return *typed;
        return std::nullopt;
    }
    // Sets the value, or no value for none.
    template <typename T>
    void setOptional(int attributeIndex, const std::optional<T> &value)
    {
        setValue(attributeIndex, value ? AttributeValue(*value) : AttributeValue());
    }

private:
    friend class ObjectContext;
    enum class State { Detached, Inserted, Registered, Deleted };

    std::shared_ptr<const EntityDescription> m_entity;
    QList<AttributeValue> m_values;
    QList<AttributeValue> m_saved;
    qint64 m_primaryKey = 0;
    State m_state = State::Detached;
    ObjectContext *m_context = nullptr;
    // In its context's list of objects whose values were set.
    bool m_touched = false;
};

} // namespace talvor
