/*
 * Converts text values between plain text and their escaped form. A structured value has to be
 * split before its parts are unescaped, because afterwards an escaped ';' looks like a separator.
 * The kind of line break is not preserved: CRLF, CR and LF each become one "\n" escape and come
 * back as LF.
 */
#include "platform/contactstore/VCardText.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString escapeVCardText(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        case u',':
            escaped += u"\\,"_s;
            break;
        case u';':
            escaped += u"\\;"_s;
            break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                break;
            escaped += u"\\n"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString unescapeVCardText(QStringView raw)
{
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has nothing to escape and stays.
        if (c != u'\\' || i + 1 == raw.size()) {
            text += c;
            continue;
        }
        const QChar next = raw[++i];
        text += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
    }
    return text;
}

QStringList splitVCardComponents(QStringView raw, QChar separator)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Steps over the escaped character, so "a\;b;c" splits into "a\;b" and "c".
        if (raw[i] == u'\\') {
            ++i;
        } else if (raw[i] == separator) {
            parts.append(raw.sliced(start, i - start).toString());
            start = i + 1;
        }
    }
    // Runs for empty input too, so the list holds at least one part.
    parts.append(raw.sliced(start).toString());
    return parts;
}

} // namespace talvor
