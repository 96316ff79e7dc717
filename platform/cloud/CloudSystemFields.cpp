/*
 * Packs a record's system fields into a versioned byte string and reads them back. Writer appends
 * values without field names, so their meaning rests on position alone, and encoded and decode
 * must go through them in the same order. Reader moves one position forward through the input and
 * hands out nothing more after its first failure, which lets decode read all the fields in a row
 * and check once. Names are validated last, when every part is known to be there.
 */
#include "platform/cloud/CloudSystemFields.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>

namespace talvor {
namespace {

// Has no terminating NUL, so sizeof gives exactly the four bytes that are written and compared.
constexpr char magic[] = {'T', 'V', 'S', 'F'};
constexpr quint8 fieldsFormatVersion = 1;
// Far above any valid name; keeps a damaged length from asking for a huge allocation.
constexpr quint32 maximumTextBytes = 4096;

class Writer {
public:
    void byte(quint8 value) { m_bytes.append(char(value)); }
    void text(const QString &value)
    {
        // The length counts UTF-8 bytes, not characters, and is big-endian on every machine: "é"
        // becomes 00 00 00 02 C3 A9.
        const QByteArray utf8 = value.toUtf8();
        quint32 length = qToBigEndian(quint32(utf8.size()));
        m_bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
        m_bytes.append(utf8);
    }
    void optionalText(const std::optional<QString> &value)
    {
        // The flag keeps an unset value apart from an empty text, which is a 1 followed by a zero
        // length.
        byte(value ? 1 : 0);
        if (value)
            text(*value);
    }
    void optionalDate(const std::optional<Date> &value)
    {
        byte(value ? 1 : 0);
        if (value) {
            // Stores the bits of the double, so the date comes back exactly, without rounding
            // through text.
            quint64 bits = qToBigEndian(std::bit_cast<quint64>(value->secondsSinceReference()));
            m_bytes.append(reinterpret_cast<const char *>(&bits), sizeof bits);
        }
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Keeps a reference to the bytes, not a copy, so they must outlive the reader.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    bool atEnd() const { return m_position == m_bytes.size(); }

    bool expect(const char *expected, qsizetype length)
    {
        // take has already moved the position, so the bytes just taken start `length` before it.
        // It must come first: on short input memcmp is then not reached, and "truncated" stays as
        // the error because fail keeps the first.
        if (!take(length) || std::memcmp(m_bytes.constData() + m_position - length, expected, size_t(length)) != 0)
            return fail(QStringLiteral("not system fields"));
        return true;
    }
    std::optional<quint8> byte()
    {
        if (!take(1))
            return std::nullopt;
        return quint8(m_bytes[m_position - 1]);
    }
    std::optional<bool> flag()
    {
        const std::optional<quint8> value = byte();
        if (!value)
            return std::nullopt;
        if (*value > 1) {
            fail(QStringLiteral("invalid presence flag"));
            return std::nullopt;
        }
        return *value == 1;
    }
    std::optional<QString> text()
    {
        if (!take(sizeof(quint32)))
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(m_bytes.constData() + m_position - sizeof(quint32));
        if (length > maximumTextBytes) {
            fail(QStringLiteral("text too long"));
            return std::nullopt;
        }
        if (!take(qsizetype(length)))
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        // The conversion happens when the result of decode becomes a QString, so hasError tells
        // something only after this line.
        QString value = decoder.decode(QByteArrayView(m_bytes.constData() + m_position - length, length));
        if (decoder.hasError()) {
            fail(QStringLiteral("invalid UTF-8"));
            return std::nullopt;
        }
        return value;
    }
    std::optional<Date> date()
    {
        if (!take(sizeof(quint64)))
            return std::nullopt;
        const double seconds =
            std::bit_cast<double>(qFromBigEndian<quint64>(m_bytes.constData() + m_position - sizeof(quint64)));
        if (!std::isfinite(seconds)) {
            fail(QStringLiteral("invalid date"));
            return std::nullopt;
        }
        return Date(seconds);
    }
    // A presence flag and, when set, the value `read` reads: present, the value; absent, an
    // empty optional inside; failure, none at all.
    template <typename Value> std::optional<std::optional<Value>> optional(std::optional<Value> (Reader::*read)())
    {
        const std::optional<bool> present = flag();
        if (!present)
            return std::nullopt;
        // A set outer optional around an empty inner one; a plain nullopt here would read as a
        // failure.
        if (!*present)
            return std::optional<Value>();
        std::optional<Value> value = (this->*read)();
        if (!value)
            return std::nullopt;
        return value;
    }
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

private:
    bool take(qsizetype count)
    {
        if (failed())
            return false;
        // Compares with what is left instead of adding count to the position, so no sum can
        // overflow.
        if (m_bytes.size() - m_position < count)
            return fail(QStringLiteral("truncated"));
        m_position += count;
        return true;
    }

    const QByteArray &m_bytes;
    qsizetype m_position = 0;
    QString m_error;
};

} // namespace

QByteArray CloudRecordSystemFields::encoded() const
{
    Writer writer;
    for (char c : magic)
        writer.byte(quint8(c));
    writer.byte(fieldsFormatVersion);
    writer.text(recordID.recordName);
    writer.text(recordID.zoneID.zoneName);
    writer.text(recordID.zoneID.ownerName);
    writer.text(recordType);
    writer.optionalText(changeTag);
    writer.optionalDate(creationDate);
    writer.optionalDate(modificationDate);
    return writer.take();
}

Result<CloudRecordSystemFields, CloudDecodingError> CloudRecordSystemFields::decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    reader.expect(magic, sizeof magic);
    const std::optional<quint8> version = reader.byte();
    // Failing here blocks the reads below, so the fields of another layout are never interpreted.
    // A missing version byte needs no message, as the reader has failed by then.
    if (version && *version != fieldsFormatVersion)
        reader.fail(QStringLiteral("unknown format version %1").arg(*version));
    const std::optional<QString> recordName = reader.text();
    const std::optional<QString> zoneName = reader.text();
    const std::optional<QString> ownerName = reader.text();
    const std::optional<QString> recordType = reader.text();
    const std::optional<std::optional<QString>> changeTag = reader.optional(&Reader::text);
    const std::optional<std::optional<Date>> creationDate = reader.optional(&Reader::date);
    const std::optional<std::optional<Date>> modificationDate = reader.optional(&Reader::date);
    if (!reader.failed() && !reader.atEnd())
        reader.fail(QStringLiteral("trailing bytes"));
    // No failure means that all the outer optionals are set, so they can be dereferenced from here
    // on. The change tag and the dates may still be empty inside; a tag that is present must have
    // text.
    if (!reader.failed()) {
        if (!isValidCloudRecordName(*recordName) || !isValidCloudZoneName(*zoneName) ||
            !isValidCloudOwnerName(*ownerName))
            reader.fail(QStringLiteral("invalid record identifier"));
        else if (!isValidCloudRecordType(*recordType))
            reader.fail(QStringLiteral("invalid record type"));
        else if (*changeTag && (*changeTag)->isEmpty())
            reader.fail(QStringLiteral("empty change tag"));
    }
    if (reader.failed())
        return Failure{CloudDecodingError{CloudDecodingError::Subject::SystemFields, reader.error()}};
    CloudRecordSystemFields fields;
    fields.recordID = CloudRecordID{*recordName, CloudZoneID{*zoneName, *ownerName}};
    fields.recordType = *recordType;
    fields.changeTag = *changeTag;
    fields.creationDate = *creationDate;
    fields.modificationDate = *modificationDate;
    return fields;
}

} // namespace talvor
