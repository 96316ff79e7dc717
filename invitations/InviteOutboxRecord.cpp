/*
 * Turns outbox records into JSON and back, and finds which operation holds a source key. The state
 * goes to storage through rawValue and to the user through stateLabel, so the wording on screen
 * can change without touching stored data. Reading is strict about what identifies a record and
 * its progress, and gives no record at all rather than a partly filled one when those values are
 * missing.
 */
#include "invitations/InviteOutboxRecord.h"

#include "core/LocalizedText.h"

#include <QJsonArray>

namespace talvor {

namespace {

// inviteOutboxStateFrom searches this list, so a state added to the enum must be added here too,
// or records in that state are written but cannot be read back.
constexpr InviteOutboxRecord::State states[] = {InviteOutboxRecord::State::Prepared, InviteOutboxRecord::State::Sending,
                                                InviteOutboxRecord::State::Sent, InviteOutboxRecord::State::Failed,
                                                InviteOutboxRecord::State::Uncertain};

} // namespace

// A failed record leaves its key free for a new attempt. With A failed and B uncertain on one key,
// asking for C gives B, while asking for B gives none, since an operation does not block itself.
// The pointer leads into `records` and holds only while that list lives unchanged.
const InviteOutboxRecord *sourceOwner(const QList<InviteOutboxRecord> &records, const QString &sourceKey,
                                      const QString &id)
{
    for (const InviteOutboxRecord &existing : records) {
        if (existing.id != id && existing.sourceKey == sourceKey
            && (existing.state == InviteOutboxRecord::State::Sent || existing.isUnresolved()))
            return &existing;
    }
    return nullptr;
}

// These words are the stored form: renaming one makes existing records with it unreadable.
QString rawValue(InviteOutboxRecord::State state)
{
    switch (state) {
    case InviteOutboxRecord::State::Prepared:
        return QStringLiteral("prepared");
    case InviteOutboxRecord::State::Sending:
        return QStringLiteral("sending");
    case InviteOutboxRecord::State::Sent:
        return QStringLiteral("sent");
    case InviteOutboxRecord::State::Failed:
        return QStringLiteral("failed");
    case InviteOutboxRecord::State::Uncertain:
        return QStringLiteral("uncertain");
    }
    // Reached only by a value outside the enum; the empty text matches no state on reading.
    return {};
}

// Compares with the output of rawValue, so writing and reading share one spelling. The match is
// exact: "sent" is found, "Sent" is not.
std::optional<InviteOutboxRecord::State> inviteOutboxStateFrom(QStringView raw)
{
    for (InviteOutboxRecord::State state : states) {
        if (rawValue(state) == raw)
            return state;
    }
    return std::nullopt;
}

QString stateLabel(InviteOutboxRecord::State state)
{
    switch (state) {
    case InviteOutboxRecord::State::Prepared:
        return localized(u"подготовлено", u"prepared");
    case InviteOutboxRecord::State::Sending:
        return localized(u"отправка прервана", u"send interrupted");
    case InviteOutboxRecord::State::Sent:
        return localized(u"отправлено", u"sent");
    case InviteOutboxRecord::State::Failed:
        return localized(u"сервер отклонил", u"server rejected");
    case InviteOutboxRecord::State::Uncertain:
        return localized(u"статус не подтверждён", u"status unconfirmed");
    }
    return {};
}

QJsonObject InviteOutboxRecord::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("sourceKey"), sourceKey},
                       {QStringLiteral("state"), rawValue(state)},
                       {QStringLiteral("createdAt"), createdAt.secondsSinceReference()},
                       {QStringLiteral("updatedAt"), updatedAt.secondsSinceReference()}};
    // Left out when empty; fromJson reads a missing message back as an empty string.
    if (!message.isEmpty())
        object.insert(QStringLiteral("message"), message);
    // The payload is left out even if the record in memory still has one. The id, source key and
    // state remain, which is what sourceOwner needs to keep a sent key taken.
    if (tombstone) {
        object.insert(QStringLiteral("tombstone"), true);
        return object;
    }
    object.insert(QStringLiteral("payload"),
                  QJsonObject{{QStringLiteral("provider"), rawValue(payload.provider)},
                              {QStringLiteral("organizerEmail"), payload.organizerEmail},
                              {QStringLiteral("subject"), payload.subject},
                              {QStringLiteral("attendeeEmails"), QJsonArray::fromStringList(payload.attendeeEmails)},
                              {QStringLiteral("uid"), payload.uid},
                              {QStringLiteral("calendarUrl"), payload.calendarUrl},
                              {QStringLiteral("calendarText"), QString::fromUtf8(payload.calendarText)}});
    return object;
}

// Keeps the same keys as toJson, and a change to one must be made in both. Missing text in the
// message or the payload's plain fields becomes an empty string instead of a failure.
std::optional<InviteOutboxRecord> InviteOutboxRecord::fromJson(const QJsonObject &object)
{
    InviteOutboxRecord record;
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue sourceKey = object.value(QLatin1String("sourceKey"));
    const QJsonValue created = object.value(QLatin1String("createdAt"));
    const QJsonValue updated = object.value(QLatin1String("updatedAt"));
    // A missing or non-text state becomes an empty string here, which no state matches, so the
    // record is refused.
    const std::optional<State> state = inviteOutboxStateFrom(object.value(QLatin1String("state")).toString());
    if (!id.isString() || id.toString().isEmpty() || !sourceKey.isString() || !created.isDouble() || !updated.isDouble()
        || !state)
        return std::nullopt;
    record.id = id.toString();
    record.sourceKey = sourceKey.toString();
    record.state = *state;
    record.createdAt = Date(created.toDouble());
    record.updatedAt = Date(updated.toDouble());
    record.message = object.value(QLatin1String("message")).toString();
    record.tombstone = object.value(QLatin1String("tombstone")).toBool();
    // A compacted record has no payload to read; its payload keeps the default values, so its
    // provider says nothing about the send.
    if (record.tombstone)
        return record;
    // A record that is not compacted must have its payload, since a later check continues from it.
    const QJsonValue payloadValue = object.value(QLatin1String("payload"));
    if (!payloadValue.isObject())
        return std::nullopt;
    const QJsonObject payload = payloadValue.toObject();
    const std::optional<InviteProvider> provider = inviteProviderFrom(payload.value(QLatin1String("provider")).toString());
    const QJsonValue attendees = payload.value(QLatin1String("attendeeEmails"));
    if (!provider || !attendees.isArray())
        return std::nullopt;
    record.payload.provider = *provider;
    record.payload.organizerEmail = payload.value(QLatin1String("organizerEmail")).toString();
    record.payload.subject = payload.value(QLatin1String("subject")).toString();
    for (const QJsonValue &attendee : attendees.toArray()) {
        // One bad entry refuses the whole record, because skipping it would silently shorten the
        // guest list. An empty list is accepted.
        if (!attendee.isString())
            return std::nullopt;
        record.payload.attendeeEmails.append(attendee.toString());
    }
    record.payload.uid = payload.value(QLatin1String("uid")).toString();
    record.payload.calendarUrl = payload.value(QLatin1String("calendarUrl")).toString();
    // JSON holds text while the payload holds bytes, so this reverses the UTF-8 conversion made in
    // toJson.
    record.payload.calendarText = payload.value(QLatin1String("calendarText")).toString().toUtf8();
    return record;
}

} // namespace talvor
