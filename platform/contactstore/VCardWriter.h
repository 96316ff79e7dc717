#pragma once

#include "platform/contactstore/VCardCard.h"

#include <QByteArray>

namespace talvor {

// Longest physical line in octets, line break not counted (RFC 6350 section 3.2).
inline constexpr qsizetype vcardLineLimit = 75;

// Splits one logical line (UTF-8, without line break) into physical lines of at most
// vcardLineLimit octets, each continuation starting with a space. A UTF-8 sequence is never
// split. Every physical line ends with `lineBreak`.
QByteArray foldVCardLine(const QByteArray &line, const QByteArray &lineBreak);

// The content line of `property`, folded, with parameter values quoted where they hold
// ';', ':' or ','. In vCard 4 parameter values carry RFC 6868 escapes (^^, ^n, ^').
QByteArray writeVCardProperty(const VCardProperty &property, VCardVersion version, const QByteArray &lineBreak);

} // namespace talvor
