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

class CanonicalWriter {
public:
    explicit CanonicalWriter(SlashEscaping slashes) : m_escapeSlash(slashes == SlashEscaping::Escaped) {}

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
    void writeInteger(qint64 number)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr - buffer);
    }

    // ECMAScript's Number::toString over the shortest round-trip digits.
    void writeDouble(double number)
    {
        if (!std::isfinite(number)) {
            m_out += "null";
            return;
        }
        if (number == 0) {
            m_out += '0';
            return;
        }
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
        // buffer holds [-]d[.ddd]e(+|-)xx.
        const char *cursor = buffer;
        if (*cursor == '-') {
            m_out += '-';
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
        std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), result.ptr, exponent);

        const int pointPosition = exponent + 1; // digits × 10^(pointPosition − digitCount)
        if (digitCount <= pointPosition && pointPosition <= 21) {
            m_out.append(digits, digitCount);
            m_out.append(pointPosition - digitCount, '0');
        } else if (0 < pointPosition && pointPosition <= 21) {
            m_out.append(digits, pointPosition);
            m_out += '.';
            m_out.append(digits + pointPosition, digitCount - pointPosition);
        } else if (-6 < pointPosition && pointPosition <= 0) {
            m_out += "0.";
            m_out.append(-pointPosition, '0');
            m_out.append(digits, digitCount);
        } else {
            m_out += digits[0];
            if (digitCount > 1) {
                m_out += '.';
                m_out.append(digits + 1, digitCount - 1);
            }
            m_out += exponent < 0 ? "e-" : "e+";
            writeInteger(std::abs(exponent));
        }
    }

    void writeString(QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_out += '"';
        const char16_t *cursor = text.utf16();
        const char16_t *const end = cursor + text.size();
        while (cursor != end) {
            const char16_t unit = *cursor++;
            switch (unit) {
            case u'"': m_out += "\\\""; break;
            case u'\\': m_out += "\\\\"; break;
            case u'\b': m_out += "\\b"; break;
            case u'\f': m_out += "\\f"; break;
            case u'\n': m_out += "\\n"; break;
            case u'\r': m_out += "\\r"; break;
            case u'\t': m_out += "\\t"; break;
            case u'/': m_out += m_escapeSlash ? "\\/" : "/"; break;
            default:
                if (unit < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[unit >> 4];
                    m_out += hex[unit & 0xF];
                } else if (unit < 0x80) {
                    m_out += char(unit);
                } else {
                    char32_t codePoint = unit;
                    if (QChar::isHighSurrogate(unit) && cursor != end && QChar::isLowSurrogate(*cursor))
                        codePoint = QChar::surrogateToUcs4(unit, *cursor++);
                    else if (QChar::isSurrogate(unit))
                        codePoint = QChar::ReplacementCharacter;
                    writeUtf8(codePoint);
                }
            }
        }
        m_out += '"';
    }

    void writeUtf8(char32_t codePoint)
    {
        if (codePoint < 0x800) {
            m_out += char(0xC0 | (codePoint >> 6));
        } else if (codePoint < 0x10000) {
            m_out += char(0xE0 | (codePoint >> 12));
            m_out += char(0x80 | ((codePoint >> 6) & 0x3F));
        } else {
            m_out += char(0xF0 | (codePoint >> 18));
            m_out += char(0x80 | ((codePoint >> 12) & 0x3F));
            m_out += char(0x80 | ((codePoint >> 6) & 0x3F));
        }
        m_out += char(0x80 | (codePoint & 0x3F));
    }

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
        std::vector<std::pair<QString, QJsonValue>> members;
        members.reserve(size_t(object.size()));
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.emplace_back(it.key(), it.value());
        std::sort(members.begin(), members.end(),
                  [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });

        m_out += '{';
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!std::exchange(first, false))
                m_out += ',';
            writeString(key);
            m_out += ':';
            write(member);
        }
        m_out += '}';
    }

    QByteArray m_out;
    bool m_escapeSlash;
};

} // namespace

QByteArray canonicalJson(const QJsonValue &value, SlashEscaping slashes)
{
    CanonicalWriter writer(slashes);
    writer.write(value);
    return writer.take();
}

} // namespace talvor
