/*
 * Converts a proposal to and from the JSON object it is stored as. toJson() and fromJson() have to
 * stay in step: a required key renamed or retyped in one alone makes stored proposals unreadable.
 * Instants travel as plain numbers of seconds, so an offered start one hour after the reference
 * instant is stored as 3600.
 */
#include "slots/model/SlotProposal.h"

#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"

#include <QJsonArray>

namespace talvor {

using namespace Qt::StringLiterals;

// The guest, title and slots stay empty and the length stays at 30 minutes until the caller sets
// them.
SlotProposal SlotProposal::create(Date now)
{
    SlotProposal proposal;
    proposal.id = newUuidText();
    proposal.createdAt = now;
    return proposal;
}

QJsonObject SlotProposal::toJson() const
{
    QJsonArray starts;
    for (const Date &slot : slots)
        starts.append(slot.secondsSinceReference());
    QJsonObject object{
        {"id"_L1, id},
        {"guestEmail"_L1, guestEmail},
        {"guestName"_L1, guestName},
        {"title"_L1, title},
        {"durationMinutes"_L1, durationMinutes},
        {"location"_L1, location},
        {"slots"_L1, starts},
        {"createdAt"_L1, createdAt.secondsSinceReference()},
    };
    if (providerRaw)
        object.insert("providerRaw"_L1, *providerRaw);
    return object;
}

Result<SlotProposal, JsonDecodeError> SlotProposal::fromJson(const QJsonValue &value, const QString &path)
{
    // Reads run on after an error; the reader keeps it, and result() at the end returns it instead
    // of the half-filled proposal.
    JsonObjectReader reader(value, path);
    SlotProposal proposal;
    proposal.id = reader.string("id"_L1);
    proposal.guestEmail = reader.string("guestEmail"_L1);
    proposal.guestName = reader.string("guestName"_L1);
    proposal.title = reader.string("title"_L1);
    proposal.durationMinutes = reader.integer("durationMinutes"_L1);
    proposal.location = reader.string("location"_L1);
    proposal.slots = reader.values<Date>("slots"_L1, [](const QJsonValue &slot, const QString &slotPath)
                                                         -> Result<Date, JsonDecodeError> {
        if (!slot.isDouble())
            return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, slotPath, u"Expected a number."_s}};
        return Date(slot.toDouble());
    });
    proposal.createdAt = reader.date("createdAt"_L1);
    proposal.providerRaw = reader.optionalString("providerRaw"_L1);
    return reader.result(std::move(proposal));
}

} // namespace talvor
