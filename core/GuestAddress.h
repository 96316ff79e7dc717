#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The e-mail address of a guest as the program takes it in, wherever it comes from (the
// store's attendees, a slot marker, the invite field): exactly one "@" with text on both
// sides, at most 254 bytes of UTF-8, and none of white space, control or format characters
// or any of <>()[]\,;:" (an address travels into iCalendar lines and XML bodies).
bool isGuestAddress(QStringView address);

// The address of a calendar user address ("mailto:" in any letter case, or a bare address),
// or none when it is not a guest address.
std::optional<QString> guestAddress(QStringView calendarAddress);

} // namespace talvor
