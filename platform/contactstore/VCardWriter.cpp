/*
 * Writes a property as one content line and folds it at vcardLineLimit. writeVCardProperty builds
 * the whole line as text, converts it to UTF-8 and only then folds, since the limit counts bytes.
 * The value goes out as it stands, so it must already be escaped, while parameter values are
 * escaped here according to the version.
 */
#include "platform/contactstore/VCardWriter.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

QString parameterValueText(const QString &value, VCardVersion version)
{
    QString text;
    for (const QChar c : value) {
        // Caret escapes are written for 4.0 only; in a 3.0 parameter a quote or line break becomes
        // a space.
        if (version == VCardVersion::V4 && c == u'^')
            text += u"^^"_s;
        else if (version == VCardVersion::V4 && c == u'\n')
            text += u"^n"_s;
        else if (version == VCardVersion::V4 && c == u'"')
            text += u"^'"_s;
        else if (c == u'"' || c == u'\n' || c == u'\r')
            text += u' ';
        else
            text += c;
    }
    // By now no quote is left in the text, so the added pair cannot be closed early.
    const bool needsQuotes = text.contains(u';') || text.contains(u':') || text.contains(u',');
    return needsQuotes ? u'"' + text + u'"' : text;
}

} // namespace

QByteArray foldVCardLine(const QByteArray &line, const QByteArray &lineBreak)
{
    QByteArray folded;
    folded.reserve(line.size() + line.size() / vcardLineLimit * (lineBreak.size() + 1) + lineBreak.size());
    qsizetype position = 0;
    bool first = true;
    while (true) {
        // The space that opens a continuation line takes one byte of its room.
        const qsizetype room = first ? vcardLineLimit : vcardLineLimit - 1;
        qsizetype end = std::min(position + room, line.size());
        if (end < line.size()) {
            // line[end] would start the next line, so moving back over continuation bytes keeps a
            // character whole. The input must be valid UTF-8, as toUtf8 makes it: a run of
            // continuation bytes filling the room would bring end back to position and the loop
            // would not advance.
            while (end > position && isUtf8Continuation(line[end]))
                --end;
        }
        if (!first)
            folded += ' ';
        folded += line.mid(position, end - position);
        folded += lineBreak;
        position = end;
        first = false;
        if (position >= line.size())
            break;
    }
    return folded;
}

QByteArray writeVCardProperty(const VCardProperty &property, VCardVersion version, const QByteArray &lineBreak)
{
    QString line;
    if (!property.group.isEmpty())
        line += property.group + u'.';
    line += property.name;
    for (const VCardParameter &parameter : property.parameters) {
        line += u';';
        if (!parameter.name.isEmpty())
            line += parameter.name + u'=';
        QStringList values;
        for (const QString &value : parameter.values)
            values.append(parameterValueText(value, version));
        line += values.join(u',');
    }
    line += u':';
    line += property.value;
    return foldVCardLine(line.toUtf8(), lineBreak);
}

} // namespace talvor
