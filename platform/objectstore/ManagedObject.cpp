/*
 * Holds an object's current values beside the saved ones, both by attribute position, and tells
 * its context when a registered object changes.
 */
#include "platform/objectstore/ManagedObject.h"

#include "platform/objectstore/ObjectContext.h"

namespace talvor {

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity) : m_entity(std::move(entity))
{
    for (const AttributeDescription &attribute : m_entity->attributes())
        m_values.append(attribute.defaultValue);
    // Both lists start equal, so the defaults alone do not count as a difference.
    m_saved = m_values;
}

ManagedObject::~ManagedObject() = default;

AttributeValue ManagedObject::value(QStringView attribute) const
{
    const int index = m_entity->attributeIndex(attribute);
    // An unknown name reads like an attribute without a value.
    return index < 0 ? AttributeValue() : m_values[index];
}

bool ManagedObject::setValue(QStringView attribute, AttributeValue value)
{
    return setValue(m_entity->attributeIndex(attribute), std::move(value));
}

bool ManagedObject::setValue(int attributeIndex, AttributeValue value)
{
    // An unknown name arrives here as -1 and is refused like a value of the wrong type, with
    // nothing changed.
    if (attributeIndex < 0 || attributeIndex >= m_values.size()
        || !holdsType(value, m_entity->attributes()[attributeIndex].type))
        return false;
    // Setting an equal value succeeds without telling the context.
    if (m_values[attributeIndex] == value)
        return true;
    m_values[attributeIndex] = std::move(value);
    // Inserted and deleted objects are not reported; hasChanges() counts them as changed by their
    // state.
    if (m_context && m_state == State::Registered)
        m_context->objectChanged(this);
    return true;
}

bool ManagedObject::hasChanges() const
{
    if (m_state == State::Inserted || m_state == State::Deleted)
        return true;
    // Only a set value can differ from the saved one.
    return m_touched && m_values != m_saved;
}

} // namespace talvor
