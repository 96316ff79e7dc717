/*
 * Holds a record as system fields plus a sorted map of typed values. Identity, type and change tag
 * live in the system fields, so encoding and decoding those restores a record that can update its
 * server copy, but without its field values. The typed getters share one template that tells a
 * missing key from a value of another type.
 */
#include "platform/cloud/CloudRecord.h"

namespace talvor {

CloudRecord::CloudRecord(QString recordType, CloudRecordID recordID)
{
    m_system.recordID = std::move(recordID);
    m_system.recordType = std::move(recordType);
}

CloudRecord::CloudRecord(CloudRecordSystemFields systemFields) : m_system(std::move(systemFields)) {}

Result<CloudRecord, CloudDecodingError> CloudRecord::fromEncodedSystemFields(const QByteArray &bytes)
{
    Result<CloudRecordSystemFields, CloudDecodingError> decoded = CloudRecordSystemFields::decode(bytes);
    if (!decoded)
        return Failure{decoded.error()};
    return CloudRecord(std::move(decoded).value());
}

// Returns a copy, so changing the result does not change the record; setValue has to store it
// back.
std::optional<CloudFieldValue> CloudRecord::value(const QString &key) const
{
    const auto found = m_fields.constFind(key);
    if (found == m_fields.constEnd())
        return std::nullopt;
    return *found;
}

void CloudRecord::setValue(const QString &key, CloudFieldValue value)
{
    m_fields.insert(key, std::move(value));
}

void CloudRecord::removeValue(const QString &key)
{
    m_fields.remove(key);
}

template <typename T> Result<T, CloudFieldReadError> CloudRecord::typed(const QString &key) const
{
    const auto found = m_fields.constFind(key);
    if (found == m_fields.constEnd())
        return Failure{CloudFieldReadError::Absent};
    // The stored alternative must be exactly T, with no conversion: a qint64 read through string()
    // gives WrongType. T has to be one of the variant's types or this does not compile.
    if (const T *value = std::get_if<T>(&*found))
        return *value;
    return Failure{CloudFieldReadError::WrongType};
}

Result<QString, CloudFieldReadError> CloudRecord::string(const QString &key) const
{
    return typed<QString>(key);
}

Result<qint64, CloudFieldReadError> CloudRecord::int64(const QString &key) const
{
    return typed<qint64>(key);
}

Result<CloudAsset, CloudFieldReadError> CloudRecord::asset(const QString &key) const
{
    return typed<CloudAsset>(key);
}

} // namespace talvor
