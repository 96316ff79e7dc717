#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudAsset.h"
#include "platform/cloud/CloudSystemFields.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace talvor {

// The value of one record field.
using CloudFieldValue = std::variant<QString, qint64, CloudAsset>;

// Why a typed read of a field gave nothing.
enum class CloudFieldReadError {
    Absent,
    WrongType,
};

// One record of a cloud database: its system fields and its field values. A record made by
// the caller has no change tag and creates a server record when saved; a record fetched or
// saved carries the server's change tag, and saving it again updates that server record.
class CloudRecord {
public:
    CloudRecord() = default;
    // A record the server does not know yet.
    CloudRecord(QString recordType, CloudRecordID recordID);
    // A record with the system fields of a known server record and no field values; how a
    // caller turns kept system fields back into a record.
    explicit CloudRecord(CloudRecordSystemFields systemFields);

    const CloudRecordSystemFields &systemFields() const { return m_system; }
    const CloudRecordID &recordID() const { return m_system.recordID; }
    const QString &recordType() const { return m_system.recordType; }
    const std::optional<QString> &recordChangeTag() const { return m_system.changeTag; }

    // The system fields as opaque bytes (CloudRecordSystemFields::encoded), and back.
    QByteArray encodedSystemFields() const { return m_system.encoded(); }
    static Result<CloudRecord, CloudDecodingError> fromEncodedSystemFields(const QByteArray &bytes);

    // Field keys in ascending order.
    QStringList allKeys() const { return m_fields.keys(); }
    const QMap<QString, CloudFieldValue> &fields() const { return m_fields; }
    std::optional<CloudFieldValue> value(const QString &key) const;
    void setValue(const QString &key, CloudFieldValue value);
    void removeValue(const QString &key);

    Result<QString, CloudFieldReadError> string(const QString &key) const;
    Result<qint64, CloudFieldReadError> int64(const QString &key) const;
    Result<CloudAsset, CloudFieldReadError> asset(const QString &key) const;

    bool operator==(const CloudRecord &) const = default;

private:
    template <typename T> Result<T, CloudFieldReadError> typed(const QString &key) const;

    CloudRecordSystemFields m_system;
    QMap<QString, CloudFieldValue> m_fields;
};

} // namespace talvor
