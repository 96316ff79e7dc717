/*
 * Turns one record entry into a canonical JSON object and back, with the same six keys in both
 * directions.
 */
#include "planning/store/PlanningStoreEntry.h"

#include "core/json/JsonObjectReader.h"
#include "planning/store/Base64Member.h"

using namespace Qt::StringLiterals;

namespace talvor {

void PlanningStoreEntry::writeCanonicalJson(CanonicalJsonText &out) const
{
    // The members go out in sorted key order, so a new key belongs at its sorted place.
    CanonicalObjectWriter object(out);
    object.boolean(u"dirty", dirty);
    object.integer(u"generation", generation);
    object.text(u"name", name);
    object.bytes(u"payload", payload);
    object.optionalBytes(u"systemFields", systemFields);
    object.text(u"type", type);
}

Result<PlanningStoreEntry, JsonDecodeError> PlanningStoreEntry::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    PlanningStoreEntry entry;
    entry.name = reader.string("name"_L1);
    entry.type = reader.string("type"_L1);
    entry.payload = readBase64(reader, "payload"_L1);
    entry.generation = reader.integer("generation"_L1);
    entry.dirty = reader.boolean("dirty"_L1);
    entry.systemFields = readOptionalBase64(reader, "systemFields"_L1);
    // The reads above return plain values; whether one of them failed shows only here, where the
    // result is the entry or an error.
    return reader.result(entry);
}

} // namespace talvor
