#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "links/storage/RecoverableJSONFile.h"
#include "links/store/ObjectLink.h"

#include <QByteArray>
#include <QJsonObject>

namespace talvor {

// The JSON form of the links document: {"version", "links", "transcriptNoteIDs"}, each link
// with "id", "sourceType", "sourceID", "targetType", "targetID", "createdAt" (seconds since
// 2001) and "metadata". Every field is written; a key that is absent or null reads as its
// default (version 1, empty lists and texts, a new UUID, the current time). A version other
// than 1, and a link end of a kind this program does not know, make the whole document a
// newer format; any other mistake (another JSON type, a fraction for the version) makes it
// damaged.
namespace LinksDocument {

Result<LinksData, RecoverableJSONFile::DecodeFailure> decode(const QByteArray &bytes, const Clock &clock);
QByteArray encode(const LinksData &data);

QJsonObject toJson(const ObjectLink &link);
QJsonObject toJson(const LinksData &data);

// The codec of RecoverableJSONFile; `clock` gives missing creation times and must outlive it.
RecoverableJSONFile::Codec<LinksData> codec(const Clock &clock);

} // namespace LinksDocument

} // namespace talvor
