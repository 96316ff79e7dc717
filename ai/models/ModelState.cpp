/*
 * Writes and reads the small JSON record that ties a model folder to a catalogue entry. encoded()
 * and decoded() share the same four member names, so a change to one has to be made in the other.
 */
#include "ai/models/ModelState.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvor {

QString ModelReceipt::fileName()
{
    return QStringLiteral(".talvor-model.json");
}

QByteArray ModelReceipt::encoded() const
{
    // The time is stored as a plain number of seconds, which decoded() hands back to Date.
    const QJsonObject object{
        {QStringLiteral("modelID"), modelID},
        {QStringLiteral("version"), version},
        {QStringLiteral("manifestFingerprint"), manifestFingerprint},
        {QStringLiteral("installedAt"), installedAt.secondsSinceReference()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Result<ModelReceipt, QString> ModelReceipt::decoded(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure{QStringLiteral("the receipt is not a JSON object")};
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("modelID"));
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue fingerprint = object.value(QStringLiteral("manifestFingerprint"));
    const QJsonValue installedAt = object.value(QStringLiteral("installedAt"));
    // A missing member reads as undefined and so fails its type test too. Empty strings pass: only
    // the types are checked here.
    if (!id.isString() || !version.isString() || !fingerprint.isString() || !installedAt.isDouble())
        return Failure{QStringLiteral("the receipt lacks a member or has one of the wrong type")};
    return ModelReceipt{id.toString(), version.toString(), fingerprint.toString(), Date(installedAt.toDouble())};
}

} // namespace talvor
