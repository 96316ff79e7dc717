#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace talvor {

// The program's UUID text: 36 characters, upper-case hexadecimal digits in groups of
// 8-4-4-4-12 joined by hyphens, no braces ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").

// The text of `uuid`, always upper case.
QString uuidText(const QUuid &uuid);

// The text of a new random (version 4) UUID.
QString newUuidText();

// Reads a UUID text strictly: exactly 36 characters, hyphens at 8-4-4-4-12 and hexadecimal
// digits elsewhere; no braces, no white space, no other layout. Digits of either case are
// accepted (texts written by other programs are often lower case). None otherwise.
std::optional<QUuid> parseUuidText(QStringView text);

// Whether `text` reads with parseUuidText.
bool isUuidText(QStringView text);

} // namespace talvor
