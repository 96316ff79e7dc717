#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// The JSON forms of the note values: one object each, keys named as the fields, dates as the
// seconds since 2001-01-01T00:00:00Z, a kind as its raw value. "documentKind" is left out
// when absent and may be missing or null on reading; every other key is required; unknown
// keys are ignored.
QJsonObject toJson(const NoteItem &item);
QJsonObject toJson(const NoteFolder &folder);
QJsonObject toJson(const LocalNoteDocument &document);

Result<NoteItem, JsonDecodeError> noteItemFromJson(const QJsonValue &value, const QString &path = {});
Result<NoteFolder, JsonDecodeError> noteFolderFromJson(const QJsonValue &value, const QString &path = {});
Result<LocalNoteDocument, JsonDecodeError> noteDocumentFromJson(const QJsonValue &value, const QString &path = {});

} // namespace talvor
