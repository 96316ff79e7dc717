#pragma once

#include "platform/objectstore/AttributeValue.h"

#include <QString>

namespace talvor {

// One attribute of an entity.
struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::Text;
    // A non-optional attribute must hold a value when its object is saved.
    bool optional = true;
    // The value of a newly inserted object.
    AttributeValue defaultValue;
    // Kept in an index (not a unique one) for fetches that compare it.
    bool indexed = false;
};

} // namespace talvor
