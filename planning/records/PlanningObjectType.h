#pragma once

#include "planning/preview/PreviewObjectKind.h"

#include <QString>

namespace talvor {

// The `objectType` text of the planning objects of a kind: "reminder" for a task, "contact"
// for a person, the raw value for every other kind.
QString planningObjectType(PreviewObjectKind kind);

} // namespace talvor
