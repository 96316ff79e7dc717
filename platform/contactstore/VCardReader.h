#pragma once

#include "core/Result.h"
#include "platform/contactstore/VCardCard.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// Why a file is no vCard this reader accepts.
struct VCardParseError {
    enum class Reason {
        NotUtf8,
        NoCard,
        TextOutsideCard,
        MoreThanOneCard,
        NestedCard,
        Unterminated,
        MalformedLine,
        NoVersion,
        UnsupportedVersion,
    };

    Reason reason = Reason::MalformedLine;
    // The physical line (1-based) where the problem shows; 0 for the file as a whole.
    int line = 0;
    // The version text for UnsupportedVersion.
    QString detail;

    // In the interface language.
    QString description() const;

    bool operator==(const VCardParseError &) const = default;
};

// Reads a file holding exactly one vCard 3.0 or 4.0 (RFC 2426, RFC 6350), or 2.1, which it
// brings to 3.0 as it reads (see VCardLegacy: every line of such a card is written afresh,
// as 3.0, once the card is saved). Unfolds its lines
// (CRLF or LF, a continuation starting with one space or tab), splits each content line into
// group, name, parameters (quoted values included) and value, and keeps each property's exact
// bytes. Lines are unfolded before they are decoded, so a UTF-8 sequence split by a fold reads
// whole.
Result<VCardCard, VCardParseError> readVCard(const QByteArray &bytes);

} // namespace talvor
