/*
 * Turns the stored state of records into complete cloud records, downloading their assets on the
 * way. A first pass over the fields collects one request per wanted asset, the requests are sent
 * together, and a second pass fills in the values and takes up the answers by position. The result
 * is all or nothing: one asset that cannot be fetched, checked or stored fails the whole call.
 */
#include "platform/webdav/WebDavRecordReader.h"

#include "core/Sha256.h"
#include "platform/webdav/WebDavRequests.h"

namespace talvor {
namespace {

using webdav::damaged;
using webdav::sendInRounds;

// No key set means every field is wanted; an empty set means none, which leaves records with
// system fields only.
bool wanted(const CloudDesiredKeys &desiredKeys, const QString &key)
{
    return !desiredKeys || desiredKeys->contains(key);
}

} // namespace

WebDavRecordReader::WebDavRecordReader(const WebDavClient &client, const WebDavLayout &layout,
                                       const CloudAssetCache &assets)
    : m_client(client),
      m_layout(layout),
      m_assets(assets)
{
}

// The state pointers in `records` are read in both passes, so they must be non-null and stay valid
// and unchanged until the call returns.
Result<QList<CloudRecord>, CloudError>
WebDavRecordReader::materialized(const WebDavLoadedZone &zone, const CloudZoneID &zoneID,
                                  const QList<std::pair<QString, const WebDavRecordState *>> &records,
                                  const CloudDesiredKeys &desiredKeys) const
{
    QList<WebDavRequest> requests;
    QList<WebDavAssetReference> references;
    for (const auto &[name, state] : records) {
        for (auto field = state->fields.constBegin(); field != state->fields.constEnd(); ++field) {
            const auto *asset = std::get_if<WebDavAssetReference>(&field.value());
            if (asset && wanted(desiredKeys, field.key())) {
                // One request per field, even when two fields share a digest, because the second
                // pass counts on one answer for each asset field.
                requests.append({"GET", m_layout.assetsFolder(zone.folder, zone.incarnation) + asset->digest});
                references.append(*asset);
            }
        }
    }
    Result<QList<WebDavAnswer>, CloudError> answers = sendInRounds(m_client, requests);
    if (!answers)
        return Failure{answers.error()};
    QList<CloudRecord> materialized;
    materialized.reserve(records.size());
    // Index of the next unused answer. It stays in step only because both passes walk the same
    // records and fields in the same order with the same filter: with two wanted assets in the
    // first record and one in the second, the second record starts at 2.
    qsizetype next = 0;
    for (const auto &[name, state] : records) {
        const CloudRecordID id{name, zoneID};
        CloudRecord record(
            CloudRecordSystemFields{id, state->type, state->changeTag, Date(state->created), Date(state->modified)});
        for (auto field = state->fields.constBegin(); field != state->fields.constEnd(); ++field) {
            if (!wanted(desiredKeys, field.key()))
                continue;
            if (const QString *text = std::get_if<QString>(&field.value())) {
                record.setValue(field.key(), *text);
            } else if (const qint64 *integer = std::get_if<qint64>(&field.value())) {
                record.setValue(field.key(), *integer);
            } else {
                // Whatever is neither text nor integer is taken for an asset. A new kind of field
                // value needs its own branch before this one, or it would use up an answer that
                // belongs to another field.
                const WebDavAnswer &answer = answers->at(next);
                const WebDavAssetReference &reference = references.at(next++);
                if (!answer.succeeded())
                    return Failure{answer.status == 404
                                       ? CloudError::make(CloudErrorCode::AssetFileNotFound,
                                                          QStringLiteral("the asset \"%1\" of \"%2\" is missing")
                                                              .arg(field.key(), name))
                                       : answer.cloudError(QStringLiteral("an asset of \"%1\"").arg(name))};
                // The file's name is its digest: bytes that do not fit it are not taken.
                if (answer.body.size() != reference.size || sha256Hex(answer.body) != reference.digest)
                    return Failure{damaged(QStringLiteral("the asset \"%1\" of \"%2\"").arg(field.key(), name))};
                // Stored only after size and digest matched, so damaged bytes never reach the
                // asset cache from here.
                Result<CloudAsset, FileError> file = m_assets.store(answer.body);
                if (!file)
                    return Failure{CloudError::make(
                        CloudErrorCode::InternalError,
                        QStringLiteral("cannot write an asset file: %1").arg(file.error().description))};
                record.setValue(field.key(), *file);
            }
        }
        materialized.append(std::move(record));
    }
    return materialized;
}

} // namespace talvor
