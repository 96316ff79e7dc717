/*
 * Builds canonical JSON by appending to one shared byte array: the constructor writes the opening
 * brace, the destructor the closing one, and the typed writers in between go through member() for
 * the comma, key and colon. A nested writer appends to the same text, so it must be destroyed
 * before its parent writes the next member. Absent optional values leave nothing behind, not even
 * a comma.
 */
#include "core/json/CanonicalObjectWriter.h"

#include "core/CanonicalJson.h"

#include <cmath>

namespace talvor {

void appendCanonicalText(QByteArray &out, QStringView text)
{
    appendCanonicalJsonString(out, text, SlashEscaping::Escaped);
}

void appendCanonicalBytes(QByteArray &out, const QByteArray &bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Standard Base64 with padding, each "/" escaped as JSON "\/": at most two bytes per
    // character of the Base64 text, written in one pass.
    const qsizetype start = out.size();
    // Reserves the worst case and cuts it back at the end: two quotes, and four characters for
    // each started group of three bytes, all escaped. The single byte 0xFF reserves 10 and uses 7,
    // as its text is "\/w==" in quotes.
    out.resize(start + 2 + (bytes.size() + 2) / 3 * 8);
    // Taken after the resize, which may move the buffer.
    char *cursor = out.data() + start;
    const auto put = [&cursor](unsigned sextet) {
        const char c = alphabet[sextet & 0x3F];
        if (c == '/')
            *cursor++ = '\\';
        *cursor++ = c;
    };
    *cursor++ = '"';
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype whole = bytes.size() / 3 * 3;
    for (qsizetype i = 0; i < whole; i += 3) {
        const unsigned group = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        put(group >> 18);
        put(group >> 12);
        put(group >> 6);
        put(group);
    }
    if (const qsizetype rest = bytes.size() - whole; rest > 0) {
        // Missing bytes count as zero bits: 0x4D alone gives "TQ==", 0x4D 0x61 gives "TWE=".
        const unsigned group = unsigned(in[whole]) << 16 | (rest == 2 ? unsigned(in[whole + 1]) << 8 : 0);
        put(group >> 18);
        put(group >> 12);
        if (rest == 2)
            put(group >> 6);
        else
            *cursor++ = '=';
        *cursor++ = '=';
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
}

CanonicalObjectWriter::CanonicalObjectWriter(CanonicalJsonText &out) : m_out(out)
{
    m_out.bytes += '{';
}

CanonicalObjectWriter::~CanonicalObjectWriter()
{
    m_out.bytes += '}';
}

// The returned text ends in a colon, so exactly one value has to follow before the next member or
// the closing brace.
CanonicalJsonText &CanonicalObjectWriter::member(QStringView key)
{
    if (!m_first)
        m_out.bytes += ',';
    m_first = false;
    appendCanonicalText(m_out.bytes, key);
    m_out.bytes += ':';
    return m_out;
}

void CanonicalObjectWriter::text(QStringView key, QStringView value)
{
    appendCanonicalText(member(key).bytes, value);
}

void CanonicalObjectWriter::optionalText(QStringView key, const std::optional<QString> &value)
{
    if (value)
        text(key, *value);
}

void CanonicalObjectWriter::texts(QStringView key, const QStringList &values)
{
    array(key, values, [](CanonicalJsonText &out, const QString &value) { appendCanonicalText(out.bytes, value); });
}

void CanonicalObjectWriter::integer(QStringView key, qint64 value)
{
    appendCanonicalJsonInteger(member(key).bytes, value);
}

void CanonicalObjectWriter::optionalInteger(QStringView key, const std::optional<qint64> &value)
{
    if (value)
        integer(key, *value);
}

void CanonicalObjectWriter::number(QStringView key, double value)
{
    // Once raised here the flag stays raised, so finite numbers written later do not hide an
    // earlier NaN or infinity.
    m_out.hasNonFiniteNumber = m_out.hasNonFiniteNumber || !std::isfinite(value);
    appendCanonicalJsonNumber(member(key).bytes, value);
}

void CanonicalObjectWriter::boolean(QStringView key, bool value)
{
    member(key).bytes += value ? "true" : "false";
}

void CanonicalObjectWriter::bytes(QStringView key, const QByteArray &value)
{
    appendCanonicalBytes(member(key).bytes, value);
}

void CanonicalObjectWriter::optionalBytes(QStringView key, const std::optional<QByteArray> &value)
{
    if (value)
        bytes(key, *value);
}

} // namespace talvor
