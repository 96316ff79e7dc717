/*
 * Brings one vCard 2.1 property to the 3.0 form. toVersion3 first sorts the parameters, taking the
 * encoding and CHARSET out of them and gathering nameless ones under TYPE, and then converts the
 * value in a fixed order: undo QUOTED-PRINTABLE, decode the octets to text, escape that text for
 * 3.0. The order matters because CHARSET describes the decoded octets, and commas or line breaks
 * that need escaping may appear only after decoding.
 */
#include "platform/contactstore/VCardLegacy.h"

#include <QStringDecoder>

#include <cctype>

using namespace Qt::StringLiterals;

namespace talvor::VCardLegacy {
namespace {

bool isEncodingWord(const QString &word)
{
    // 8BIT and 7BIT are listed so that they are not taken for TYPE values; they need no decoding.
    static const QStringList words{u"QUOTED-PRINTABLE"_s, u"BASE64"_s, u"8BIT"_s, u"7BIT"_s};
    return words.contains(word, Qt::CaseInsensitive);
}

// The value's octets as text: in the card's CHARSET when it names one this system knows,
// else UTF-8 when they are, else Latin-1.
QString decodedText(const QByteArray &octets, const QString &charset)
{
    // An unknown CHARSET, or one the octets do not fit, is no error but falls through to the guess
    // below: the single octet E9 is not valid UTF-8 and becomes "é".
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (named.isValid()) {
            const QString text = named(octets);
            if (!named.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(octets);
    return utf8.hasError() ? QString::fromLatin1(octets) : text;
}

// vCard 2.1 escapes only ';' (with a backslash); 3.0 escapes '\', ',' and line breaks too.
QString escapedAsVersion3(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An escaped ';' already has its 3.0 form and is copied as a pair; otherwise its backslash
        // would be doubled. A bare ';' stays bare, as it separates the components of N or ORG.
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
            escaped += u"\\;"_s;
            ++i;
        } else if (c == u'\\') {
            escaped += u"\\\\"_s;
        } else if (c == u',') {
            escaped += u"\\,"_s;
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            escaped += u"\\n"_s;
        } else if (c == u'\n') {
            escaped += u"\\n"_s;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

bool isQuotedPrintable(QByteArrayView header)
{
    return header.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

QByteArray decodeQuotedPrintable(QByteArrayView text)
{
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    QByteArray octets;
    octets.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "=3D" gives '='; a '=' without two hex digits after it, as in "a=4", is kept.
        if (text[i] == '=' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2])) {
            octets += char(text.sliced(i + 1, 2).toByteArray().toInt(nullptr, 16));
            i += 2;
            continue;
        }
        octets += text[i];
    }
    return octets;
}

void toVersion3(VCardProperty &property)
{
    property.raw.clear();
    if (property.is(u"VERSION")) {
        property.value = u"3.0"_s;
        return;
    }
    QString encoding;
    const QString charset = property.parameterValues(u"CHARSET").value(0);
    QStringList types;
    QList<VCardParameter> kept;
    for (const VCardParameter &parameter : std::as_const(property.parameters)) {
        if (parameter.name.isEmpty() && isEncodingWord(parameter.values.value(0))) {
            encoding = parameter.values.value(0).toUpper();
        } else if (parameter.name.isEmpty() || parameter.name.compare(u"TYPE", Qt::CaseInsensitive) == 0) {
            types.append(parameter.values);
        } else if (parameter.name.compare(u"ENCODING", Qt::CaseInsensitive) == 0) {
            encoding = parameter.values.value(0).toUpper();
        } else if (parameter.name.compare(u"VALUE", Qt::CaseInsensitive) == 0
                   && parameter.values.value(0).compare(u"URL", Qt::CaseInsensitive) == 0) {
            kept.append({parameter.name, {u"uri"_s}});
        } else if (parameter.name.compare(u"CHARSET", Qt::CaseInsensitive) != 0) {
            kept.append(parameter);
        }
    }
    // Only base64 keeps an encoding parameter, as its value stays encoded; QUOTED-PRINTABLE and
    // CHARSET go, since the value becomes Unicode text.
    if (encoding == u"BASE64" || encoding == u"B")
        kept.prepend({u"ENCODING"_s, {u"b"_s}});
    if (!types.isEmpty())
        kept.append({u"TYPE"_s, types});
    property.parameters = kept;

    const QByteArray octets = property.value.toLatin1();
    if (encoding == u"BASE64" || encoding == u"B") {
        // Unfolding removes one leading blank per line, so deeper indentation is still inside the
        // data here. Base64 is neither decoded nor escaped.
        property.value = QString::fromLatin1(octets).remove(u' ').remove(u'\t');
        return;
    }
    const QByteArray decoded = encoding == u"QUOTED-PRINTABLE" ? decodeQuotedPrintable(octets) : octets;
    property.value = escapedAsVersion3(decodedText(decoded, charset));
}

} // namespace talvor::VCardLegacy
