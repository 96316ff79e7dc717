/*
 * Checks SHA-256 digests as lower-case hex text: known inputs must give known digests, the
 * per-byte list must join up to the same text, and isSha256Hex must accept only that form.
 * Expected digests are written out as literals, with QCryptographicHash as a second source for the
 * bytes.
 */
#include "core/Sha256.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>

using namespace talvor;

class Sha256Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatsEachByteInOrder()
    {
        // 00 and 0f show that small bytes keep their leading zero; without it the joined text
        // would be shorter than 64 digits.
        const QByteArray digest = QByteArray::fromHex("000fa0ff7e");
        QCOMPARE(sha256HexBytes(digest), (QStringList{u"00"_qs, u"0f"_qs, u"a0"_qs, u"ff"_qs, u"7e"_qs}));
        QVERIFY(sha256HexBytes(QByteArray()).isEmpty());
    }

    void digestsKnownVectors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_qs;
        QTest::newRow("abc") << QByteArray("abc") << u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs;
        QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog")
                                  << u"d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"_qs;
    }

    void digestsKnownVectors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        const QString text = sha256Hex(data);
        QCOMPARE(text, expected);
        QCOMPARE(text.size(), 64);
        QCOMPARE(sha256HexBytes(QCryptographicHash::hash(data, QCryptographicHash::Sha256)).join(QString()), text);
    }

    void recognisesDigestTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDigest");
        const QString digest = u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs;
        QTest::newRow("a digest") << digest << true;
        QTest::newRow("upper case") << digest.toUpper() << false;
        QTest::newRow("one digit short") << digest.left(63) << false;
        QTest::newRow("one digit more") << digest + u'0' << false;
        // The first digit is replaced, not added to, so the length stays 64 and only the character
        // itself can cause the refusal.
        QTest::newRow("a letter past f") << u'g' + digest.mid(1) << false;
        // U+FF10 is a decimal digit in Unicode, so a check built on QChar::isDigit would let it
        // through.
        QTest::newRow("full-width digit") << u"\uFF10"_qs + digest.mid(1) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void recognisesDigestTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, isDigest);
        QCOMPARE(isSha256Hex(text), isDigest);
    }
};

TALVOR_TEST_MAIN(Sha256Test)
#include "tst_sha256.moc"
