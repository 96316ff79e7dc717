/*
 * Checks the message with which a later start hands its URLs to the running program, by feeding
 * the output of encode() to decode(), whole or cut short. A message is a header of fixed size and
 * a payload, and decoding yields a status and one line of text for each URL. Lines come back as
 * plain text, so the tests turn them into QUrl again before comparing.
 */
#include "platform/desktop/InstanceMessage.h"
#include "tests/support/TestMain.h"

using talvor::InstanceMessage;
using Status = InstanceMessage::Status;

class TestInstanceMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        // The second URL holds letters outside ASCII, which have to survive the way through bytes
        // and back.
        const QList<QUrl> urls{QUrl(QStringLiteral("talvor://open?item=A1")),
                               QUrl(QStringLiteral("talvor://day?date=2024-05-01&note=Пример"))};
        const InstanceMessage::Decoded decoded = InstanceMessage::decode(InstanceMessage::encode(urls));
        QCOMPARE(decoded.status, Status::Complete);
        QCOMPARE(decoded.lines.size(), 2);
        QCOMPARE(QUrl(decoded.lines.at(0)), urls.at(0));
        QCOMPARE(QUrl(decoded.lines.at(1)), urls.at(1));
    }

    void emptyMessage()
    {
        const QByteArray message = InstanceMessage::encode({});
        QCOMPARE(message.size(), InstanceMessage::headerSize);
        const InstanceMessage::Decoded decoded = InstanceMessage::decode(message);
        QCOMPARE(decoded.status, Status::Complete);
        QVERIFY(decoded.lines.isEmpty());
    }

    void everyPrefixIsIncomplete()
    {
        const QByteArray message = InstanceMessage::encode({QUrl(QStringLiteral("talvor://today"))});
        // Covers no bytes at all, a part of the header, the bare header and a part of the payload:
        // a reader may get the bytes in any portions and has to go on waiting.
        for (qsizetype length = 0; length < message.size(); ++length)
            QCOMPARE(InstanceMessage::decode(message.first(length)).status, Status::Incomplete);
        QCOMPARE(InstanceMessage::decode(message).status, Status::Complete);
    }

    void urlsOverTheLimitAreLeftOut()
    {
        // Each URL takes some 4,020 bytes, so the forty come to over 160,000, more than one
        // message may hold.
        const QString query(4000, u'x');
        QList<QUrl> urls;
        for (int i = 0; i < 40; ++i)
            urls.append(QUrl(QStringLiteral("talvor://open?n=%1&q=%2").arg(i).arg(query)));
        const QByteArray message = InstanceMessage::encode(urls);
        QVERIFY(message.size() <= InstanceMessage::headerSize + InstanceMessage::maximumPayloadSize);
        const InstanceMessage::Decoded decoded = InstanceMessage::decode(message);
        QCOMPARE(decoded.status, Status::Complete);
        QVERIFY(decoded.lines.size() > 10);
        // Whole URLs are dropped and none is cut, so the message still decodes as complete.
        QVERIFY(decoded.lines.size() < urls.size());
        QCOMPARE(QUrl(decoded.lines.first()), urls.first());
    }
};

TALVOR_TEST_MAIN(TestInstanceMessage)
#include "tst_instancemessage.moc"
