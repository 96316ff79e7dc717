/*
 * Converts the notification state to and from compact JSON and guards the file against being
 * overwritten when its content could not be taken in. load reads the bytes, has decode check them,
 * and records in m_keepsFile whether the file must stay as it is; save consults that flag before
 * it encodes and writes. So load belongs before the first save: without it the flag is still false
 * and an unreadable file or one of another version would be replaced. decode accepts a state whole
 * or not at all.
 */
#include "platform/notifications/NotificationStateFile.h"

#include "core/Quarantine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Raising this makes decode answer OtherVersion for files already written, which load then leaves
// in place and save refuses to replace.
constexpr int formatVersion = 1;

// These names and the two kind texts are the file format. Renaming one makes files that hold the
// old name decode as Damaged unless the version changes too.
const QString versionKey = u"version"_s;
const QString authorizationKey = u"authorization"_s;
const QString savedAtKey = u"savedAt"_s;
const QString pendingKey = u"pending"_s;
const QString identifierKey = u"identifier"_s;
const QString titleKey = u"title"_s;
const QString bodyKey = u"body"_s;
const QString soundKey = u"sound"_s;
const QString userInfoKey = u"userInfo"_s;
const QString triggerKey = u"trigger"_s;
const QString kindKey = u"kind"_s;
const QString dateKey = u"date"_s;
const QString intervalKey = u"interval"_s;
const QString repeatsKey = u"repeats"_s;
const QString fireDateKey = u"fireDate"_s;
const QString calendarDateKind = u"calendarDate"_s;
const QString timeIntervalKind = u"timeInterval"_s;

QString authorizationText(NotificationAuthorizationStatus status)
{
    switch (status) {
    case NotificationAuthorizationStatus::NotDetermined:
        return u"notDetermined"_s;
    case NotificationAuthorizationStatus::Denied:
        return u"denied"_s;
    case NotificationAuthorizationStatus::Authorized:
        return u"authorized"_s;
    case NotificationAuthorizationStatus::Provisional:
        return u"provisional"_s;
    }
    return {};
}

std::optional<NotificationAuthorizationStatus> authorizationFrom(const QJsonValue &value)
{
    // Compares with the texts authorizationText writes, so both directions agree. A new status has
    // to join this list as well, or a file holding it counts as damaged.
    for (const auto status : {NotificationAuthorizationStatus::NotDetermined, NotificationAuthorizationStatus::Denied,
                              NotificationAuthorizationStatus::Authorized, NotificationAuthorizationStatus::Provisional}) {
        if (value.isString() && value.toString() == authorizationText(status))
            return status;
    }
    return std::nullopt;
}

std::optional<Date> dateFrom(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return Date(value.toDouble());
}

QJsonObject triggerObject(const NotificationTrigger &trigger)
{
    if (trigger.kind == NotificationTrigger::Kind::CalendarDate)
        return {{kindKey, calendarDateKind}, {dateKey, trigger.date.secondsSinceReference()}};
    return {{kindKey, timeIntervalKind}, {intervalKey, trigger.interval}, {repeatsKey, trigger.repeats}};
}

std::optional<NotificationTrigger> triggerFrom(const QJsonObject &object)
{
    // A missing or non-text kind matches neither name and ends in nullopt.
    const QString kind = object.value(kindKey).toString();
    if (kind == calendarDateKind) {
        const std::optional<Date> date = dateFrom(object.value(dateKey));
        if (!date)
            return std::nullopt;
        return NotificationTrigger::calendarDate(*date);
    }
    if (kind == timeIntervalKind && object.value(intervalKey).isDouble() && object.value(repeatsKey).isBool())
        return NotificationTrigger::timeInterval(object.value(intervalKey).toDouble(), object.value(repeatsKey).toBool());
    return std::nullopt;
}

QJsonObject entryObject(const NotificationSchedule::Entry &entry)
{
    const NotificationRequest &request = entry.request;
    // The trigger is read without a check, as entries in a schedule have one. The moment is stored
    // beside it because an interval alone does not tell when it began: 600 seconds added at 1000
    // is due at 1600, and only 1600 lets the wait go on after a restart.
    return {{identifierKey, request.identifier},
            {titleKey, request.title},
            {bodyKey, request.body},
            {soundKey, request.sound},
            {userInfoKey, request.userInfo},
            {triggerKey, triggerObject(*request.trigger)},
            {fireDateKey, entry.fireDate.secondsSinceReference()}};
}

std::optional<NotificationSchedule::Entry> entryFrom(const QJsonValue &value)
{
    // A value that is no object becomes an empty one here and fails the checks below.
    const QJsonObject object = value.toObject();
    const std::optional<Date> fireDate = dateFrom(object.value(fireDateKey));
    const std::optional<NotificationTrigger> trigger = triggerFrom(object.value(triggerKey).toObject());
    // The types are checked because the conversions below would quietly turn a wrong one into an
    // empty text, false or an empty object.
    if (!fireDate || !trigger || !object.value(identifierKey).isString() || !object.value(titleKey).isString()
        || !object.value(bodyKey).isString() || !object.value(soundKey).isBool() || !object.value(userInfoKey).isObject())
        return std::nullopt;
    // The values follow the field order of NotificationRequest. Identifier, title and body are all
    // texts, so a swap would still compile.
    NotificationRequest request{object.value(identifierKey).toString(), object.value(titleKey).toString(),
                                object.value(bodyKey).toString(),       object.value(soundKey).toBool(),
                                object.value(userInfoKey).toObject(),   trigger};
    // A stored request meets the same limits as a new one, so an edited file cannot bring in an
    // oversized text or a repetition every second.
    if (!request.validate())
        return std::nullopt;
    return NotificationSchedule::Entry{std::move(request), *fireDate};
}

} // namespace

NotificationStateFile::NotificationStateFile(QString path) : m_path(std::move(path)) {}

QString NotificationStateFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/local-notifications-v1.json"_s;
}

QByteArray NotificationStateFile::encode(const NotificationState &state)
{
    // The entries are written in the order given; restore sorts them again, so the file's order
    // carries no meaning.
    QJsonArray pending;
    for (const NotificationSchedule::Entry &entry : state.pending)
        pending.append(entryObject(entry));
    const QJsonObject object{{versionKey, formatVersion},
                             {authorizationKey, authorizationText(state.authorization)},
                             {savedAtKey, state.savedAt.secondsSinceReference()},
                             {pendingKey, pending}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Result<NotificationState, NotificationStateFile::DecodeProblem> NotificationStateFile::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Broken JSON gives a null document, so this covers syntax errors as well as a top level that
    // is an array.
    if (!document.isObject())
        return Failure{DecodeProblem::Damaged};
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(versionKey);
    if (!version.isDouble())
        return Failure{DecodeProblem::Damaged};
    // Checked before the other fields, so a different layout is not taken for damage. Compared as
    // a double: 1.5 is another version, not cut down to 1.
    if (version.toDouble() != formatVersion)
        return Failure{DecodeProblem::OtherVersion};

    const std::optional<NotificationAuthorizationStatus> authorization = authorizationFrom(object.value(authorizationKey));
    const std::optional<Date> savedAt = dateFrom(object.value(savedAtKey));
    if (!authorization || !savedAt || !object.value(pendingKey).isArray())
        return Failure{DecodeProblem::Damaged};
    NotificationState state{*authorization, *savedAt, {}};
    for (const QJsonValue &value : object.value(pendingKey).toArray()) {
        std::optional<NotificationSchedule::Entry> entry = entryFrom(value);
        // One bad entry rejects the whole file, so that load keeps a copy of it instead of
        // silently losing that entry at the next save.
        if (!entry)
            return Failure{DecodeProblem::Damaged};
        state.pending.append(std::move(*entry));
    }
    return state;
}

NotificationState NotificationStateFile::load()
{
    // Cleared first, so a later load that succeeds lifts an earlier refusal to save.
    m_keepsFile = false;
    const Result<QByteArray, FileError> bytes = readWholeFile(m_path);
    if (!bytes) {
        // Only a missing file may be written afresh. After any other error, such as denied access,
        // there may be a good state behind it.
        m_keepsFile = bytes.error().code != ENOENT;
        return {};
    }
    Result<NotificationState, DecodeProblem> state = decode(*bytes);
    if (state)
        return std::move(state).value();
    if (state.error() == DecodeProblem::OtherVersion) {
        m_keepsFile = true;
        return {};
    }
    // A damaged file is replaced only once a copy of it is kept.
    m_keepsFile = !Quarantine::keep(m_path, *bytes);
    return {};
}

Result<void, FileError> NotificationStateFile::save(const NotificationState &state) const
{
    // Fails without touching the disk, and goes on failing until another load clears the flag.
    if (m_keepsFile)
        return Failure{FileError{EPERM, m_path + u": not a state this program may replace"_s}};
    return writeFileDurably(m_path, encode(state));
}

} // namespace talvor
