/*
 * Reads a payload in two passes: GrammarCheck walks the bytes by recursive descent, and a text it
 * accepts then goes to Qt's parser, which builds the value. The walk keeps one cursor, m_position,
 * and one message, m_problem. A rule method starts with the cursor on the first byte of its
 * construct and leaves it just past the end on success; on failure the innermost method that knows
 * the reason records it and the outer ones pass false up. A top-level scalar is wrapped in an
 * array for Qt and taken out again.
 */
#include "core/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Deeper nesting than any payload of the program, shallow enough for the recursion.
constexpr int maximumDepth = 256;

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Gives 0 to 15, or -1 for a byte that is no hexadecimal digit; hexUnit() relies on the negative
// value to stop.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks a JSON text by the RFC 8259 grammar; stops at the first deviation.
class GrammarCheck {
public:
    explicit GrammarCheck(QByteArrayView text) : m_text(text) {}

    // The deviation, or empty when the whole text is one JSON value.
    QString run()
    {
        skipWhitespace();
        if (!value(0))
            return m_problem;
        skipWhitespace();
        // One value must use up the text: "01" reads as the number 0 and is refused here with the
        // cursor at offset 1.
        if (m_position != m_text.size())
            problem("garbage after the value");
        return m_problem;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    // Gives NUL at the end of the text. No rule accepts NUL as a start or separator, so callers
    // can compare the result without testing atEnd() first.
    char peek() const { return atEnd() ? '\0' : m_text[m_position]; }

    // Returns false so that a rule can record and fail in one statement. The offset counts from 0
    // in the text given to the constructor, which is after a byte order mark.
    bool problem(const char *what)
    {
        m_problem = u"%1 at offset %2"_s.arg(QLatin1StringView(what)).arg(m_position);
        return false;
    }

    void skipWhitespace()
    {
        while (!atEnd() && isWhitespace(m_text[m_position]))
            ++m_position;
    }

    bool value(int depth)
    {
        // The top value has depth 0 and an element is one deeper than its container, so a number
        // inside 256 arrays passes and one inside 257 is refused. This bounds the recursion
        // through value(), object(), array() and sequence().
        if (depth > maximumDepth)
            return problem("nesting too deep");
        switch (peek()) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    bool object(int depth)
    {
        return sequence('}', [this, depth] {
            if (peek() != '"')
                return problem("expected a member name");
            if (!string())
                return false;
            skipWhitespace();
            if (peek() != ':')
                return problem("expected a colon");
            ++m_position;
            skipWhitespace();
            return value(depth);
        });
    }

    bool array(int depth)
    {
        return sequence(']', [this, depth] { return value(depth); });
    }

    // The elements of an object or array, read by `element`, separated by commas up to `close`.
    template <typename Element>
    bool sequence(char close, Element element)
    {
        // Steps over the opening bracket, which value() has already seen. The empty container is
        // settled before the loop, because the loop demands an element after the bracket and after
        // each comma: "[1,]" fails at offset 3, where value() finds "]".
        ++m_position;
        skipWhitespace();
        if (peek() == close) {
            ++m_position;
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (!element())
                return false;
            skipWhitespace();
            if (peek() == close) {
                ++m_position;
                return true;
            }
            if (peek() != ',')
                return problem("expected a comma or the end");
            ++m_position;
        }
    }

    bool string()
    {
        ++m_position;
        for (;;) {
            // Tested before the byte is read, so that a text ending inside a string is told apart
            // from a raw NUL byte in it.
            if (atEnd())
                return problem("unterminated string");
            const auto byte = static_cast<unsigned char>(m_text[m_position]);
            if (byte == '"') {
                ++m_position;
                return true;
            }
            // The byte is unsigned here; as a signed char, UTF-8 bytes from 0x80 up would be
            // negative and be refused as control characters.
            if (byte < 0x20)
                return problem("unescaped control character");
            if (byte != '\\') {
                ++m_position;
                continue;
            }
            ++m_position;
            const char escaped = peek();
            if (!atEnd() && QByteArrayView("\"\\/bfnrt").contains(escaped)) {
                ++m_position;
                continue;
            }
            // The cursor stays on the "u", where unicodeEscape() expects it.
            if (escaped != 'u')
                return problem("invalid escape");
            if (!unicodeEscape())
                return false;
        }
    }

    // After "\": "u" and four hex digits; a high surrogate must be followed by the escape of a
    // low one, and a low surrogate may not stand alone.
    bool unicodeEscape()
    {
        const std::optional<char16_t> unit = hexUnit();
        if (!unit)
            return problem("invalid unicode escape");
        if (QChar::isLowSurrogate(*unit))
            return problem("lone low surrogate");
        if (!QChar::isHighSurrogate(*unit))
            return true;
        // The length is clipped to what is left, since first() must not be asked for more bytes
        // than the view has.
        if (m_text.sliced(m_position).first(qMin<qsizetype>(2, m_text.size() - m_position)) != "\\u")
            return problem("lone high surrogate");
        ++m_position;
        const std::optional<char16_t> low = hexUnit();
        if (!low || !QChar::isLowSurrogate(*low))
            return problem("lone high surrogate");
        return true;
    }

    // Reads "u" and four hexadecimal digits.
    std::optional<char16_t> hexUnit()
    {
        // Needs five bytes: the "u" the caller has already seen, and four digits. The cursor moves
        // only on success, and no problem is recorded here, so the caller chooses the message.
        if (m_text.size() - m_position < 5)
            return std::nullopt;
        char16_t unit = 0;
        for (qsizetype i = 1; i <= 4; ++i) {
            const int digit = hexDigitValue(m_text[m_position + i]);
            if (digit < 0)
                return std::nullopt;
            // Four digits fill exactly 16 bits, so nothing overflows: "00e9" goes 0, 0, 14, 233.
            unit = char16_t(unit * 16 + digit);
        }
        m_position += 5;
        return unit;
    }

    bool digits()
    {
        const qsizetype start = m_position;
        while (peek() >= '0' && peek() <= '9')
            ++m_position;
        return m_position > start;
    }

    bool number()
    {
        if (peek() == '-')
            ++m_position;
        // A leading zero stands alone, so digits after it are left for the caller to refuse.
        if (peek() == '0') {
            ++m_position;
        } else if (!digits()) {
            return problem("invalid value");
        }
        if (peek() == '.') {
            ++m_position;
            if (!digits())
                return problem("digits expected after the decimal point");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_position;
            if (peek() == '+' || peek() == '-')
                ++m_position;
            if (!digits())
                return problem("digits expected in the exponent");
        }
        return true;
    }

    bool literal(const char *word)
    {
        const qsizetype length = qsizetype(std::strlen(word));
        // A clipped comparison makes a cut-off word such as "tru" unequal instead of reading past
        // the end. In "truex" the word matches and the caller refuses the "x".
        if (m_text.sliced(m_position).first(qMin(length, m_text.size() - m_position)) != QByteArrayView(word, length))
            return problem("invalid literal");
        m_position += length;
        return true;
    }

    // A view that owns nothing: the bytes must outlive the check.
    QByteArrayView m_text;
    qsizetype m_position = 0;
    QString m_problem;
};

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

JsonDecodeError corrupted(QString detail)
{
    return {JsonDecodeError::Kind::DataCorrupted, {}, u"The given data was not valid JSON: %1."_s.arg(detail)};
}

} // namespace

Result<QJsonValue, JsonDecodeError> parseStrictJson(const QByteArray &payload)
{
    const QByteArrayView text = QByteArrayView(payload).startsWith(byteOrderMark)
                                    ? QByteArrayView(payload).sliced(byteOrderMark.size())
                                    : QByteArrayView(payload);
    // Must come before the wrapping below: "1,2" would become the valid array "[1,2]" and lose its
    // second value, but the walk has already refused it at offset 1.
    if (const QString problem = GrammarCheck(text).run(); !problem.isEmpty())
        return Failure{corrupted(problem)};

    // Qt reads only objects and arrays at the top; any value can be read as an array element.
    const QByteArrayView trimmed = text.trimmed();
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(container ? payload : "[" + text.toByteArray() + "]", &error);
    // Still needed after the walk, which lets bytes from 0x80 up through without checking that
    // they form valid UTF-8; Qt's parser does check that.
    if (error.error != QJsonParseError::NoError)
        return Failure{corrupted(error.errorString())};
    // "42" was parsed as "[42]"; the walk has shown there is exactly one element to take out.
    if (!container)
        return document.array().first();
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

} // namespace talvor
