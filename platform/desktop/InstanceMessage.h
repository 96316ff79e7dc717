#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace talvor {

// The one message a later start of the program sends to the running one: the four bytes
// "TLV1", the payload length as a 32-bit big-endian number, then the payload: the URLs as
// UTF-8 text, one per line. An empty payload asks the running program to come forward.
class InstanceMessage {
public:
    static constexpr qsizetype headerSize = 8;
    static constexpr qsizetype maximumPayloadSize = 64 * 1024;

    enum class Status { Incomplete, Complete, Malformed };
    struct Decoded {
        Status status = Status::Incomplete;
        QStringList lines;
    };

    // The message for `urls`; URLs that would push the payload over the limit are left out.
    static QByteArray encode(const QList<QUrl> &urls);

    // Decodes everything received on one connection so far. Malformed: a wrong magic, a length
    // over the limit, bytes after the payload, or a payload that is not UTF-8 text.
    static Decoded decode(const QByteArray &received);
};

} // namespace talvor
