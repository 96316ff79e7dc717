/*
 * Builds shared entity descriptions and makes objects from them, passing each object's maker a
 * shared pointer to the description.
 */
#include "platform/objectstore/EntityDescription.h"

#include "platform/objectstore/ManagedObject.h"

namespace talvor {

std::shared_ptr<const EntityDescription> EntityDescription::make(QString name, QList<AttributeDescription> attributes,
                                                                 Factory factory)
{
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<const EntityDescription>(
        new EntityDescription(std::move(name), std::move(attributes), std::move(factory)));
}

EntityDescription::EntityDescription(QString name, QList<AttributeDescription> attributes, Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_factory(std::move(factory))
{
}

// Compares names exactly, case included; the first match wins.
int EntityDescription::attributeIndex(QStringView name) const
{
    for (int i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].name == name)
            return i;
    }
    return -1;
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const
{
    // Needs a description owned by a shared_ptr, which make() ensures.
    std::shared_ptr<const EntityDescription> self = shared_from_this();
    if (m_factory)
        return m_factory(std::move(self));
    return std::make_shared<ManagedObject>(std::move(self));
}

} // namespace talvor
