#pragma once

#include "platform/objectstore/AttributeDescription.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace talvor {

class ManagedObject;

// A kind of object in the store: its name, its attributes and the class its objects are made
// of. Each entity is one table named after it, with one column per attribute.
class EntityDescription : public std::enable_shared_from_this<EntityDescription> {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>(std::shared_ptr<const EntityDescription>)>;

    // Objects of the entity are plain ManagedObjects unless `factory` makes a subclass.
    static std::shared_ptr<const EntityDescription> make(QString name, QList<AttributeDescription> attributes,
                                                         Factory factory = {});
    // An entity whose objects are of class T, constructed from the entity.
    template <typename T>
    static std::shared_ptr<const EntityDescription> makeOf(QString name, QList<AttributeDescription> attributes)
    {
        return make(std::move(name), std::move(attributes),
                    [](std::shared_ptr<const EntityDescription> entity) { return std::make_shared<T>(std::move(entity)); });
    }

    const QString &name() const { return m_name; }
    const QList<AttributeDescription> &attributes() const { return m_attributes; }
    // The position of the attribute in attributes(), or -1.
    int attributeIndex(QStringView name) const;

    // A new object of the entity's class, holding the default values.
    std::shared_ptr<ManagedObject> makeObject() const;

private:
    EntityDescription(QString name, QList<AttributeDescription> attributes, Factory factory);

    QString m_name;
    QList<AttributeDescription> m_attributes;
    Factory m_factory;
};

} // namespace talvor
