#pragma once

#include "platform/objectstore/Predicate.h"

#include <QString>

#include <optional>

namespace talvor {

// The objects of one entity that match a predicate, at most `limit` of them, in the order they
// were first saved, followed by matching objects not saved yet.
struct FetchRequest {
    QString entity;
    Predicate predicate;
    std::optional<int> limit;
};

} // namespace talvor
