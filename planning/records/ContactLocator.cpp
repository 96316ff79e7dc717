/*
 * Checks, names, encodes and compares the record that ties a person reference to an e-mail address
 * or phone number. Decoding checks only that the JSON has the right shape; the content rules live
 * in validate(), which a caller has to run separately. validate() relies on the two normalisation
 * checks, which test text as it stands and never rewrite it.
 */
#include "planning/records/ContactLocator.h"

#include "core/IcuBridge.h"
#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningTextRules.h"

#include <unicode/brkiter.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace talvor::PlanningExtensions {
namespace {

constexpr qsizetype maximumEmailBytes = 254;

bool hasWhiteSpace(const QString &text)
{
    // Works on whole code points, since a UTF-16 unit may be just half of a surrogate pair.
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) { return QChar::isSpace(char32_t(scalar)); });
}

// Whether the characters (extended grapheme clusters) of `text` that are exactly "@" cut it
// into two non-empty pieces: "a@@b" has two, "a@\u0301b" has one, since "@" with a combining
// mark is another character.
bool hasTwoPiecesAroundAt(const QString &text)
{
    // If ICU cannot supply an iterator, the address counts as not normalised.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return false;
    // Kept in a named variable because the iterator goes on reading this text throughout the loop.
    const icu::UnicodeString unicodeText = icu_bridge::toIcu(text);
    characters->setText(unicodeText);
    int pieces = 0;
    bool inPiece = false;
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        // Boundaries are UTF-16 offsets, so a length of 1 means a lone "@" with no combining mark
        // attached.
        const bool separator = end - start == 1 && unicodeText.charAt(start) == u'@';
        // A piece is counted where it starts. For "a@b", "a" makes 1, "@" ends that piece and "b"
        // makes 2; "@b" stops at 1 and "a@b@c" reaches 3, so both fail.
        if (!separator && !inPiece)
            ++pieces;
        inPiece = !separator;
    }
    return pieces == 2;
}

} // namespace

bool isNormalizedEmail(const QString &email)
{
    // No white-space scalar anywhere, which also rules out every line break; a character
    // that merely begins with another scalar does not hide one.
    return email == email.trimmed().toLower() && email.toUtf8().size() <= maximumEmailBytes && !hasWhiteSpace(email)
           && hasTwoPiecesAroundAt(email);
}

bool isNormalizedPhone(const QString &phone)
{
    // The length includes the "+", hence 8 to 16 for 7 to 15 digits. Checking it first also
    // ensures that begin() + 1 is within the text. Only ASCII digits pass, so spaces, brackets and
    // digits of other scripts are refused.
    return phone.size() >= 8 && phone.size() <= 16 && phone.startsWith(u'+')
           && std::all_of(phone.begin() + 1, phone.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

Result<void, Invalid> ContactLocator::validate() const
{
    // Either contact value may be missing but not both, and each one present must pass its own
    // check. The revoked flag plays no part, so a revoked locator still validates.
    if (schemaVersion != 1 || !isUuidText(id) || !isValidPlanningID(referenceID) || (!email && !phone)
        || (email && !isNormalizedEmail(*email)) || (phone && !isNormalizedPhone(*phone)))
        return Failure{Invalid::InvalidRecord};
    return {};
}

QString ContactLocator::recordName() const
{
    return u"contactLocator-"_s + id;
}

QJsonObject ContactLocator::toJson() const
{
    QJsonObject json{
        {u"schemaVersion"_s, schemaVersion},
        {u"id"_s, id},
        {u"referenceID"_s, referenceID},
        {u"revoked"_s, revoked},
    };
    // An absent value leaves its key out instead of writing null.
    if (email)
        json.insert(u"email"_s, *email);
    if (phone)
        json.insert(u"phone"_s, *phone);
    return json;
}

Result<ContactLocator, JsonDecodeError> ContactLocator::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    ContactLocator locator;
    locator.schemaVersion = reader.integer("schemaVersion"_L1);
    locator.id = reader.string("id"_L1);
    locator.referenceID = reader.string("referenceID"_L1);
    locator.email = reader.optionalString("email"_L1);
    locator.phone = reader.optionalString("phone"_L1);
    locator.revoked = reader.boolean("revoked"_L1);
    return reader.result(locator);
}

bool ContactLocator::operator==(const ContactLocator &other) const
{
    return schemaVersion == other.schemaVersion && canonicallyEqual(id, other.id)
           && canonicallyEqual(referenceID, other.referenceID) && canonicallyEqualOptional(email, other.email)
           && canonicallyEqualOptional(phone, other.phone) && revoked == other.revoked;
}

} // namespace talvor::PlanningExtensions
