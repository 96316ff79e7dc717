#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The kind of an object the planning layer plans around. Stored and exchanged by its raw
// value text. A task is a reminder, a recording a meeting transcript note, a person a contact.
enum class PreviewObjectKind { Task, Event, Note, Recording, Person, Project, ReminderList };

// Every kind, in declaration order.
const QList<PreviewObjectKind> &allPreviewObjectKinds();

// "task", "event", "note", "recording", "person", "project", "reminderList".
QString rawValue(PreviewObjectKind kind);

// The kind whose raw value is exactly `text` (case-sensitive); none for any other text.
std::optional<PreviewObjectKind> previewObjectKindFromRawValue(QStringView text);

// The kind's name in the interface language ("Transcript" for a recording).
QString displayName(PreviewObjectKind kind);

// Hashes the raw value text.
size_t qHash(PreviewObjectKind kind, size_t seed = 0) noexcept;

} // namespace talvor
