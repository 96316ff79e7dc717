#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"
#include "notes/store/NoteTrashRecord.h"
#include "notes/store/NotesSyncRecord.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace talvor {

// How one notes folder or note travels to and from the cloud: its payload, the zones, the
// document record, and the checks a downloaded document passes before anything local changes.
class NotesCloudRecord {
public:
    NotesCloudRecord() = delete;

    static constexpr QStringView documentsZoneName = u"TalvorDocumentsV1";
    static constexpr QStringView trashZoneName = u"TalvorTrashV1";
    static constexpr QStringView documentRecordType = u"TalvorDocumentV1";
    static constexpr QStringView payloadField = u"payload";
    static constexpr QStringView fingerprintField = u"fingerprint";
    // The largest payload file that is read.
    static constexpr qint64 maximumPayloadBytes = 25'000'000;

    // The zone of `zoneName`, or, for a verification run, "TalvorVerification-<UUID>-<name>".
    static CloudZoneID zone(QStringView zoneName, const std::optional<QUuid> &verification = std::nullopt);

    // The record's JSON form: compact, dates as seconds since 2001-01-01T00:00:00Z that read
    // back to the same number, "folderID" left out when absent.
    static QByteArray payload(const NotesSyncRecord &record);
    // The record of a payload: every key required but "folderID" (missing or null: absent);
    // unknown keys are ignored here (the acceptance refuses them).
    static std::optional<NotesSyncRecord> decodePayload(const QByteArray &bytes);

    // The trash record of a trash payload: dates as seconds since 2001-01-01T00:00:00Z, the
    // document in the payload's form; "document" may be missing. Unknown keys are ignored here
    // (the trash half compares the payload with the record's canonical form).
    static std::optional<NoteTrashRecord> decodeTrashPayload(const QByteArray &bytes);

    // Why a downloaded document was not taken.
    struct Problem {
        enum class Kind {
            // No payload file, or one above the size limit: not read.
            Unusable,
            // The payload failed a check; `payload` holds its bytes for the quarantine.
            Rejected,
            // The file could not be read: an error of the pass.
            ReadFailed,
        };
        Kind kind = Kind::Unusable;
        QByteArray payload;
        QString detail;
    };

    // Reads and checks a fetched document record: payload asset with a file of at most the
    // limit (at most limit + 1 bytes are read whatever the size said), a record that decodes
    // and validates, a payload in the canonical form (no unknown key, no null "folderID", no
    // value that changes on re-encoding), the record name equal to the cloud key, and a
    // "fingerprint" string field, when there is one, equal to the record's fingerprint.
    static Result<NotesSyncRecord, Problem> accept(const CloudRecord &record);
};

// The temporary folder of one upload: "talvor-cloud-<UUID>" in the temporary folder, created
// exclusively with mode 0700, holding the payload file "document.json" (0600). The folder is
// removed with the object.
class NotesCloudPayloadFile {
public:
    static Result<std::unique_ptr<NotesCloudPayloadFile>, FileError>
    write(const QByteArray &payload, QStringView prefix = u"talvor-cloud-", QStringView fileName = u"document.json");
    ~NotesCloudPayloadFile();
    NotesCloudPayloadFile(const NotesCloudPayloadFile &) = delete;
    NotesCloudPayloadFile &operator=(const NotesCloudPayloadFile &) = delete;

    QString folder() const { return m_folder; }
    QString filePath() const { return m_filePath; }

private:
    NotesCloudPayloadFile(QString folder, QString filePath)
        : m_folder(std::move(folder)), m_filePath(std::move(filePath))
    {
    }

    QString m_folder;
    QString m_filePath;
};

} // namespace talvor
