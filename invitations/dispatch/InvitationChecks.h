#pragma once

#include "planning/edittarget/EditTarget.h"

#include <QString>

#include <optional>

namespace talvor {

// Why the invitations of an edited copy cannot be sent safely, or none: only a new, timed,
// non-repeating event without a URL, alert, travel time or free status passes. Nothing is
// sent for a refused copy.
std::optional<QString> invitationRefusal(const EditTarget &target);

} // namespace talvor
