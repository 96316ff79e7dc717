#pragma once

#include <QList>
#include <QMetaType>

#include <memory>

namespace talvor {

class ManagedObject;

// What one save of a context wrote.
struct ObjectChanges {
    QList<std::shared_ptr<ManagedObject>> inserted;
    QList<std::shared_ptr<ManagedObject>> updated;
    QList<std::shared_ptr<ManagedObject>> deleted;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::ObjectChanges)
