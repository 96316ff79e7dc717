/*
 * Packs URLs into one length-prefixed message and unpacks it from a growing buffer. decode() keeps
 * no state: the receiver calls it with all bytes so far until the status is no longer Incomplete.
 * The lines it returns are plain text, not yet checked as URLs.
 */
#include "platform/desktop/InstanceMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace talvor {
namespace {

constexpr char kMagic[] = "TLV1";
constexpr qsizetype kMagicSize = 4;

} // namespace

QByteArray InstanceMessage::encode(const QList<QUrl> &urls)
{
    QByteArray payload;
    for (const QUrl &url : urls) {
        const QByteArray line = url.toEncoded();
        // Counts the separating newline too. A URL that does not fit is skipped, and a shorter one
        // after it may still go in.
        const qsizetype grown = payload.size() + (payload.isEmpty() ? 0 : 1) + line.size();
        if (line.isEmpty() || grown > maximumPayloadSize)
            continue;
        if (!payload.isEmpty())
            payload += '\n';
        payload += line;
    }
    QByteArray message(kMagic, kMagicSize);
    const quint32 length = qToBigEndian(static_cast<quint32>(payload.size()));
    message.append(reinterpret_cast<const char *>(&length), sizeof length);
    return message + payload;
}

InstanceMessage::Decoded InstanceMessage::decode(const QByteArray &received)
{
    // Compares only as many bytes as have come, so a wrong start is rejected early: "TL" is
    // Incomplete, "TX" is Malformed.
    const QByteArrayView magic(received.constData(), std::min(received.size(), kMagicSize));
    if (magic != QByteArrayView(kMagic, magic.size()))
        return {Status::Malformed, {}};
    if (received.size() < headerSize)
        return {Status::Incomplete, {}};
    const quint32 length = qFromBigEndian<quint32>(received.constData() + kMagicSize);
    if (length > maximumPayloadSize)
        return {Status::Malformed, {}};
    // With a length of 61 the total is 69: 68 bytes are Incomplete, 70 are Malformed.
    const qsizetype total = headerSize + static_cast<qsizetype>(length);
    if (received.size() < total)
        return {Status::Incomplete, {}};
    if (received.size() > total)
        return {Status::Malformed, {}};

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(received).sliced(headerSize));
    if (utf8.hasError())
        return {Status::Malformed, {}};
    return {Status::Complete, text.isEmpty() ? QStringList() : text.split(u'\n')};
}

} // namespace talvor
