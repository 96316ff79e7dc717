/*
 * Table-driven check of which texts guestAddress accepts as a guest's mail address and what it
 * returns for them. Qt Test runs addresses_data first to fill the table, then calls addresses once
 * per row. An accepted address comes back as written, less a leading mailto: in either case, and a
 * refused one gives nullopt.
 */
#include "core/GuestAddress.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

class GuestAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with addresses() by the _data suffix, so rename both together.
    void addresses_data();
    void addresses();
};

void GuestAddressTest::addresses_data()
{
    QTest::addColumn<QString>("input");
    // Empty means the input must be refused.
    QTest::addColumn<QString>("address");

    QTest::newRow("bare") << QStringLiteral("anna@example.com") << QStringLiteral("anna@example.com");
    QTest::newRow("scheme in lower case") << QStringLiteral("mailto:anna@example.com") << QStringLiteral("anna@example.com");
    QTest::newRow("scheme in upper case") << QStringLiteral("MAILTO:anna@example.com") << QStringLiteral("anna@example.com");
    QTest::newRow("plus and dots") << QStringLiteral("anna.k+work@mail.example.com") << QStringLiteral("anna.k+work@mail.example.com");
    QTest::newRow("letters beyond ASCII") << QStringLiteral("анна@пример.рф") << QStringLiteral("анна@пример.рф");
    // "@example.com" is 12 bytes, so 242 + 12 = 254 is the longest accepted and 243 + 12 = 255 is
    // refused.
    QTest::newRow("254 bytes") << QString(242, u'a') + QStringLiteral("@example.com") << QString(242, u'a') + QStringLiteral("@example.com");
    QTest::newRow("255 bytes") << QString(243, u'a') + QStringLiteral("@example.com") << QString();
    // The limit counts UTF-8 bytes: ж takes two, so these 254 characters make 2 * 242 + 12 = 496
    // bytes.
    QTest::newRow("254 characters, more bytes") << QString(242, u'ж') + QStringLiteral("@example.com") << QString();
    QTest::newRow("no @") << QStringLiteral("anna.example.com") << QString();
    QTest::newRow("two @") << QStringLiteral("anna@home@example.com") << QString();
    QTest::newRow("nothing before @") << QStringLiteral("@example.com") << QString();
    QTest::newRow("nothing after @") << QStringLiteral("anna@") << QString();
    // Only one scheme is taken off; what remains still holds a colon, which is refused as in the
    // loop below.
    QTest::newRow("scheme twice") << QStringLiteral("mailto:mailto:anna@example.com") << QString();
    QTest::newRow("a space") << QStringLiteral("anna k@example.com") << QString();
    QTest::newRow("a no-break space") << QStringLiteral("anna\u00A0k@example.com") << QString();
    QTest::newRow("a line break") << QStringLiteral("anna@example.com\r\nATTENDEE:mailto:eve@example.com") << QString();
    QTest::newRow("a tab") << QStringLiteral("anna@example.com\t") << QString();
    QTest::newRow("a control character") << QStringLiteral("anna\u0007@example.com") << QString();
    QTest::newRow("a direction override") << QStringLiteral("anna\u202E@example.com") << QString();
    QTest::newRow("a lone surrogate") << QStringLiteral("anna") + QChar(0xD800) + QStringLiteral("@example.com") << QString();
    // One row per character, named after it, so a failure shows which one got through.
    for (const QChar special : QStringLiteral("<>()[]\\,;:\""))
        QTest::addRow("%s", qPrintable(QString(special))) << QStringLiteral("an") + special + QStringLiteral("na@example.com") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void GuestAddressTest::addresses()
{
    QFETCH(QString, input);
    QFETCH(QString, address);
    QCOMPARE(guestAddress(input), address.isEmpty() ? std::nullopt : std::optional(address));
    // Without the scheme, both functions must agree on the input; rows with mailto: are checked
    // through guestAddress alone.
    if (!input.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        QCOMPARE(isGuestAddress(input), !address.isEmpty());
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
TALVOR_TEST_MAIN(GuestAddressTest)
#include "tst_guestaddress.moc"
