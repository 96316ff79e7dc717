/*
 * Turns the bytes of one file into a VCardCard, or into an error naming the problem that stopped
 * it. readVCard sets a byte-order mark aside, unfold joins physical lines into logical ones,
 * parseContentLine splits each of them, and a three-state walk (before, inside, after the card)
 * checks that BEGIN and END frame it. Since soft line breaks count only in a 2.1 card, the lines
 * are unfolded once to find the version and, for 2.1, a second time. Each property carries the raw
 * bytes that serialize later copies; for 2.1 toVersion3 clears them.
 */
#include "platform/contactstore/VCardReader.h"

#include "core/LocalizedText.h"
#include "platform/contactstore/VCardLegacy.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using Reason = VCardParseError::Reason;

// One logical line: the unfolded content and the physical lines it came from.
struct LogicalLine {
    // Grows across folds: "TEL:12" followed by " 34" gives the content "TEL:1234", while raw keeps
    // both physical lines with their breaks.
    QByteArray content;
    QByteArray raw;
    int firstLine = 0;
};

// Whether a logical line of vCard 2.1 goes on in the next physical line: its value is in
// QUOTED-PRINTABLE and ends in a soft line break ('=').
bool continuesQuotedPrintable(const QByteArray &content)
{
    // Only the part before the first colon is searched, so a value that merely mentions
    // QUOTED-PRINTABLE and ends in '=' does not swallow the next line.
    const qsizetype colon = content.indexOf(':');
    return colon >= 0 && content.endsWith('=') && VCardLegacy::isQuotedPrintable(QByteArrayView(content).first(colon));
}

QList<LogicalLine> unfold(const QByteArray &bytes, bool softLineBreaks)
{
    QList<LogicalLine> lines;
    qsizetype position = 0;
    int number = 0;
    while (position < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', position);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray physical = bytes.mid(position, end - position);
        QByteArray content = physical;
        while (content.endsWith('\n') || content.endsWith('\r'))
            content.chop(1);
        ++number;
        // A blank line cannot be continued, so an indented line after one starts a logical line of
        // its own.
        const bool continuation = !lines.isEmpty() && !lines.last().content.isEmpty()
                                  && (physical.startsWith(' ') || physical.startsWith('\t'));
        // Tested before ordinary folding, since after a soft break a leading space belongs to the
        // value and must stay. For a value "a=" followed by the line "b" the '=' is chopped and
        // the result is "ab".
        if (softLineBreaks && !lines.isEmpty() && continuesQuotedPrintable(lines.last().content)) {
            lines.last().content.chop(1);
            lines.last().content += content;
            lines.last().raw += physical;
        } else if (continuation) {
            lines.last().content += content.mid(1);
            lines.last().raw += physical;
        } else {
            lines.append({content, physical, number});
        }
        position = end;
    }
    return lines;
}

bool isNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

bool isName(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isNameCharacter);
}

QString decodeCaretEscapes(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Pairs are consumed from the left, so "^^n" reads as "^n" and not as a caret before a
        // line break. A caret before any other character, or at the end, stays as it is.
        if (value[i] == u'^' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == u'^' || next == u'n' || next == u'\'') {
                text += next == u'^' ? QChar(u'^') : next == u'n' ? QChar(u'\n') : QChar(u'"');
                ++i;
                continue;
            }
        }
        text += value[i];
    }
    return text;
}

// Parses "[group.]NAME *(;param) : value". False when the line has no such shape.
bool parseContentLine(const QString &line, VCardProperty &property)
{
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (i < size && line[i] != u';' && line[i] != u':')
        ++i;
    // Past this check line[i] is a ';' or ':' within the line. Each path that goes round the
    // parameter loop keeps that true, so the loop condition can index without a bounds check.
    if (i == size)
        return false;
    const QString fullName = line.first(i);
    // The last dot ends the group, and isName admits no dot, so "a.b.TEL" and ".TEL" are both
    // refused.
    const qsizetype dot = fullName.lastIndexOf(u'.');
    property.group = dot < 0 ? QString() : fullName.first(dot);
    property.name = fullName.mid(dot + 1);
    if (!isName(property.name) || (dot >= 0 && !isName(property.group)))
        return false;

    while (line[i] == u';') {
        ++i;
        const qsizetype nameStart = i;
        while (i < size && line[i] != u'=' && line[i] != u';' && line[i] != u':')
            ++i;
        if (i == size)
            return false;
        VCardParameter parameter;
        const QString word = line.sliced(nameStart, i - nameStart).trimmed();
        if (line[i] != u'=') {
            // A value without a name, as older writers put TYPE values.
            if (!isName(word))
                return false;
            parameter.values.append(word);
            property.parameters.append(parameter);
            continue;
        }
        if (!isName(word))
            return false;
        parameter.name = word;
        ++i;
        // Collects comma-separated values: TYPE=home,work gives two, while TYPE="home,work" gives
        // one that holds a comma, as separators inside quotes do not count.
        while (true) {
            QString value;
            if (i < size && line[i] == u'"') {
                const qsizetype close = line.indexOf(u'"', i + 1);
                if (close < 0)
                    return false;
                value = line.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < size && line[i] != u',' && line[i] != u';' && line[i] != u':')
                    ++i;
                value = line.sliced(start, i - start);
            }
            if (i == size)
                return false;
            parameter.values.append(value);
            if (line[i] != u',')
                break;
            ++i;
        }
        property.parameters.append(parameter);
        if (line[i] != u';' && line[i] != u':')
            return false;
    }
    property.value = line.mid(i + 1);
    return true;
}

// Whether the card's first VERSION line says 2.1.
bool declaresVersion21(const QList<LogicalLine> &lines)
{
    // The version has to be known before the lines are decoded, so this looks at the undecoded
    // content. Only a plain "VERSION:" line counts, in upper or lower case; one with a group or
    // parameters is passed over.
    for (const LogicalLine &line : lines) {
        const QByteArray content = line.content.trimmed();
        if (content.size() >= 8 && content.first(8).compare("VERSION:", Qt::CaseInsensitive) == 0)
            return content.mid(8).trimmed() == "2.1";
    }
    return false;
}

} // namespace

QString VCardParseError::description() const
{
    QString text;
    switch (reason) {
    case Reason::NotUtf8:
        text = localized(u"текст не в кодировке UTF-8"_s, u"the text is not UTF-8"_s);
        break;
    case Reason::NoCard:
        text = localized(u"нет строки BEGIN:VCARD"_s, u"there is no BEGIN:VCARD line"_s);
        break;
    case Reason::TextOutsideCard:
        text = localized(u"текст вне визитной карточки"_s, u"there is text outside the vCard"_s);
        break;
    case Reason::MoreThanOneCard:
        text = localized(u"в файле больше одной карточки"_s, u"the file holds more than one vCard"_s);
        break;
    case Reason::NestedCard:
        text = localized(u"вложенная карточка"_s, u"a vCard is nested in another"_s);
        break;
    case Reason::Unterminated:
        text = localized(u"нет строки END:VCARD"_s, u"there is no END:VCARD line"_s);
        break;
    case Reason::MalformedLine:
        text = localized(u"строка не имеет вида ИМЯ:значение"_s, u"the line is not of the form NAME:value"_s);
        break;
    case Reason::NoVersion:
        text = localized(u"нет строки VERSION"_s, u"there is no VERSION line"_s);
        break;
    case Reason::UnsupportedVersion:
        text = localized(u"версия %1 не поддерживается"_s, u"version %1 is not supported"_s).arg(detail);
        break;
    }
    if (line > 0)
        text = localized(u"строка %1: "_s, u"line %1: "_s).arg(line) + text;
    return text;
}

Result<VCardCard, VCardParseError> readVCard(const QByteArray &bytes)
{
    VCardCard card;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) {
        card.leading = body.first(3);
        body.remove(0, 3);
    }
    QList<LogicalLine> lines = unfold(body, false);
    const bool legacy = declaresVersion21(lines);
    if (legacy)
        lines = unfold(body, true);
    // The end of the first logical line decides the break for new lines; a file of one
    // unterminated line keeps the CRLF default.
    if (!lines.isEmpty() && lines.first().raw.endsWith("\n") && !lines.first().raw.endsWith("\r\n"))
        card.lineBreak = QByteArrayLiteral("\n");

    enum class State { Before, Inside, After } state = State::Before;
    std::optional<QString> versionText;
    for (const LogicalLine &logical : lines) {
        // Blank lines are kept for a byte-exact rewrite: before BEGIN in leading, after END in
        // trailing, and inside the card with the property above them, which exists because BEGIN
        // was appended. In a 2.1 card the inner ones are dropped, since filling raw again would
        // make serialize write the blank line in place of the converted property.
        if (logical.content.trimmed().isEmpty()) {
            if (state == State::Before)
                card.leading += logical.raw;
            else if (state == State::After)
                card.trailing += logical.raw;
            else if (!legacy)
                card.properties.last().raw += logical.raw;
            continue;
        }
        // A vCard 2.1 value may be in any character set: its octets are decoded with its
        // parameters, once the line is split.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Latin-1 maps each octet to one character, so toVersion3 can get the octets back from the
        // value. The decoder is not run in that case and reports no error.
        const QString text = legacy ? QString::fromLatin1(logical.content) : decoder(logical.content);
        if (decoder.hasError())
            return Failure{VCardParseError{Reason::NotUtf8, logical.firstLine, {}}};
        VCardProperty property;
        if (!parseContentLine(text, property))
            return Failure{VCardParseError{Reason::MalformedLine, logical.firstLine, {}}};
        property.raw = logical.raw;
        const bool isBegin = property.is(u"BEGIN") && property.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0;
        const bool isEnd = property.is(u"END") && property.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0;
        // Checked ahead of the other states, so a BEGIN after END is reported as a second card and
        // not as a nested one.
        if (state == State::After)
            return Failure{VCardParseError{isBegin ? Reason::MoreThanOneCard : Reason::TextOutsideCard, logical.firstLine, {}}};
        if (state == State::Before) {
            if (!isBegin)
                return Failure{VCardParseError{Reason::TextOutsideCard, logical.firstLine, {}}};
            state = State::Inside;
        } else if (isBegin) {
            return Failure{VCardParseError{Reason::NestedCard, logical.firstLine, {}}};
        } else if (isEnd) {
            state = State::After;
        } else if (property.is(u"VERSION") && !versionText) {
            // Read before toVersion3 rewrites the value, so a 2.1 card still shows "2.1" here.
            // Later VERSION lines stay as properties but do not count.
            versionText = property.value.trimmed();
        }
        if (legacy)
            VCardLegacy::toVersion3(property);
        card.properties.append(property);
    }
    if (state == State::Before)
        return Failure{VCardParseError{Reason::NoCard, 0, {}}};
    if (state == State::Inside)
        return Failure{VCardParseError{Reason::Unterminated, 0, {}}};
    if (!versionText)
        return Failure{VCardParseError{Reason::NoVersion, 0, {}}};
    // 2.1 passes only if declaresVersion21 saw it, because otherwise the values were not
    // converted; the card then counts as 3.0.
    if (*versionText == u"3.0" || (legacy && *versionText == u"2.1"))
        card.version = VCardVersion::V3;
    else if (*versionText == u"4.0")
        card.version = VCardVersion::V4;
    else
        return Failure{VCardParseError{Reason::UnsupportedVersion, 0, *versionText}};

    // Caret escapes are read only in a 4.0 card, and VERSION may stand anywhere between BEGIN and
    // END, so they are decoded after the walk. Raw stays untouched, and parameterValueText encodes
    // them again when a property is written afresh.
    if (card.version == VCardVersion::V4) {
        for (VCardProperty &property : card.properties) {
            for (VCardParameter &parameter : property.parameters) {
                for (QString &value : parameter.values)
                    value = decodeCaretEscapes(value);
            }
        }
    }
    return card;
}

} // namespace talvor
