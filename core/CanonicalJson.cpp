/*
 * Builds canonical JSON text by walking a value recursively and appending to one byte array. The
 * walker handles structure, member order and the choice between integer and double; the public
 * append functions format strings and numbers. Writers that assemble text in pieces call those
 * same functions, so both routes give identical bytes. A change to any of them changes the text
 * that is compared or digested.
 */
#include "core/CanonicalJson.h"

#include "core/TextFolding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace talvor {
namespace {

// Writes the UTF-8 form of `codePoint` (at least U+0080) at `cursor`; returns the end.
char *writeUtf8(char *cursor, char32_t codePoint)
{
    // Each branch writes the lead byte and the middle bytes; the last six bits are common to all.
    // U+00E9 takes the first branch and becomes C3 A9.
    if (codePoint < 0x800) {
        *cursor++ = char(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        *cursor++ = char(0xE0 | (codePoint >> 12));
        *cursor++ = char(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        *cursor++ = char(0xF0 | (codePoint >> 18));
        *cursor++ = char(0x80 | ((codePoint >> 12) & 0x3F));
        *cursor++ = char(0x80 | ((codePoint >> 6) & 0x3F));
    }
    *cursor++ = char(0x80 | (codePoint & 0x3F));
    return cursor;
}

// Serves one value: write() calls itself for nested arrays and objects, all into m_out, and take()
// moves the buffer out, so it comes last.
class CanonicalWriter {
public:
    explicit CanonicalWriter(SlashEscaping slashes) : m_slashes(slashes) {}

    QByteArray take() { return std::move(m_out); }

    void write(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_out += "null";
            break;
        case QJsonValue::Bool:
            m_out += value.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            // Qt reports integers and doubles alike as Double; only the variant's type tells them
            // apart. Through a double, 9007199254740993 would come out as 9007199254740992.
            if (value.toVariant().typeId() == QMetaType::LongLong)
                writeInteger(value.toInteger());
            else
                writeDouble(value.toDouble());
            break;
        case QJsonValue::String:
            writeString(value.toString());
            break;
        case QJsonValue::Array:
            writeArray(value.toArray());
            break;
        case QJsonValue::Object:
            writeObject(value.toObject());
            break;
        }
    }

private:
    void writeInteger(qint64 number) { appendCanonicalJsonInteger(m_out, number); }
    void writeDouble(double number) { appendCanonicalJsonNumber(m_out, number); }

    void writeString(QStringView text) { appendCanonicalJsonString(m_out, text, m_slashes); }

    void writeArray(const QJsonArray &array)
    {
        m_out += '[';
        bool first = true;
        for (const QJsonValue &element : array) {
            if (!std::exchange(first, false))
                m_out += ',';
            write(element);
        }
        m_out += ']';
    }

    void writeObject(const QJsonObject &object)
    {
        // Holds iterators so that values are not copied for sorting; they stay valid because the
        // object is not changed meanwhile.
        std::vector<std::pair<QString, QJsonObject::const_iterator>> members;
        members.reserve(size_t(object.size()));
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.emplace_back(it.key(), it);
        // QJsonObject keeps its keys in UTF-16 order, which is code-point order unless a key
        // holds a character above U+FFFF.
        const auto byCodePoint = [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); };
        // U+1F600 starts with the unit D83D, so UTF-16 order puts it before U+FF5E, while
        // code-point order puts it after. Other objects are already sorted and skip the sort.
        if (!std::is_sorted(members.begin(), members.end(), byCodePoint))
            std::sort(members.begin(), members.end(), byCodePoint);

        m_out += '{';
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!std::exchange(first, false))
                m_out += ',';
            writeString(key);
            m_out += ':';
            write(member.value());
        }
        m_out += '}';
    }

    QByteArray m_out;
    SlashEscaping m_slashes;
};

} // namespace

QByteArray canonicalJson(const QJsonValue &value, SlashEscaping slashes)
{
    CanonicalWriter writer(slashes);
    writer.write(value);
    return writer.take();
}

void appendCanonicalJsonString(QByteArray &out, QStringView text, SlashEscaping slashes)
{
    static constexpr char hex[] = "0123456789abcdef";
    const bool escapeSlash = slashes == SlashEscaping::Escaped;
    // Written through a pointer into room for the longest form: no unit takes more than six
    // bytes ("\u00XX", or three of UTF-8; a surrogate pair four for two units).
    const qsizetype start = out.size();
    // The two extra bytes are the quotes. For a letter and a newline this reserves 14 bytes and
    // uses 5; the truncate at the end drops the rest.
    out.resize(start + 2 + text.size() * 6);
    char *cursor = out.data() + start;
    *cursor++ = '"';
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char16_t c = *unit++;
        // The common case, ASCII that stands for itself. U+007F passes here too, as only controls
        // below U+0020 are escaped.
        if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\' && (c != u'/' || !escapeSlash)) {
            *cursor++ = char(c);
            continue;
        }
        const auto escape = [&cursor](char letter) {
            *cursor++ = '\\';
            *cursor++ = letter;
        };
        switch (c) {
        case u'"': escape('"'); break;
        case u'\\': escape('\\'); break;
        // Reached only when slashes are to be escaped; otherwise the test above has already
        // written it.
        case u'/': escape('/'); break;
        case u'\b': escape('b'); break;
        case u'\f': escape('f'); break;
        case u'\n': escape('n'); break;
        case u'\r': escape('r'); break;
        case u'\t': escape('t'); break;
        default:
            if (c < 0x20) {
                escape('u');
                *cursor++ = '0';
                *cursor++ = '0';
                *cursor++ = hex[c >> 4];
                *cursor++ = hex[c & 0xF];
            } else {
                char32_t codePoint = c;
                // The end is tested before the next unit is read, so a high surrogate in last
                // place counts as lone. A valid pair consumes both units.
                if (QChar::isHighSurrogate(c) && unit != end && QChar::isLowSurrogate(*unit))
                    codePoint = QChar::surrogateToUcs4(c, *unit++);
                else if (QChar::isSurrogate(c))
                    codePoint = QChar::ReplacementCharacter;
                cursor = writeUtf8(cursor, codePoint);
            }
        }
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
}

void appendCanonicalJsonInteger(QByteArray &out, qint64 number)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr - buffer);
}

// ECMAScript's Number::toString over the shortest round-trip digits.
void appendCanonicalJsonNumber(QByteArray &out, double number)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // Negative zero compares equal to zero, so it loses its sign here.
    if (number == 0) {
        out += '0';
        return;
    }
    // Shortest form needs at most 17 digits; with sign, point and exponent that is 24 characters.
    // The same bound keeps the digits array below within its 20.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    // buffer holds [-]d[.ddd]e(+|-)xx.
    const char *cursor = buffer;
    if (*cursor == '-') {
        out += '-';
        ++cursor;
    }
    const char *exponentMark = std::find(cursor, static_cast<const char *>(result.ptr), 'e');
    char digits[20];
    int digitCount = 0;
    for (const char *p = cursor; p != exponentMark; ++p) {
        if (*p != '.')
            digits[digitCount++] = *p;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over.
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), result.ptr, exponent);

    const int pointPosition = exponent + 1; // digits × 10^(pointPosition − digitCount)
    // A whole number: 1500 arrives as 1.5e+03, so digits "15", point position 4 and two zeros to
    // append.
    if (digitCount <= pointPosition && pointPosition <= 21) {
        out.append(digits, digitCount);
        out.append(pointPosition - digitCount, '0');
    } else if (0 < pointPosition && pointPosition <= 21) {
        // The point falls among the digits: 123.45 has point position 3 and is split into "123"
        // and "45".
        out.append(digits, pointPosition);
        out += '.';
        out.append(digits + pointPosition, digitCount - pointPosition);
    } else if (-6 < pointPosition && pointPosition <= 0) {
        // A small fraction: 0.0001 has point position -3, which gives three zeros after the point.
        // 1e-7 has -6 and falls through to the exponent form.
        out += "0.";
        out.append(-pointPosition, '0');
        out.append(digits, digitCount);
    } else {
        out += digits[0];
        if (digitCount > 1) {
            out += '.';
            out.append(digits + 1, digitCount - 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        // The sign is already written, and printing the parsed number drops the padding zero: e-07
        // becomes e-7.
        appendCanonicalJsonInteger(out, std::abs(exponent));
    }
}

} // namespace talvor
