/*
 * Checks the vCard reader, the writer and the text escaping directly on bytes, without a store.
 * Most tests pass a fixture or a literal card to readVCard and then look at the parsed properties,
 * the reported error or the bytes that serialize() gives back. Others start from a property built
 * by hand, write it with writeVCardProperty and read the result again, so reader and writer are
 * held to the same rules. An untouched 3.0 or 4.0 card must come back byte for byte, while a 2.1
 * card is converted to 3.0.
 */
#include "platform/contactstore/VCardReader.h"
#include "platform/contactstore/VCardText.h"
#include "platform/contactstore/VCardWriter.h"
#include "tests/platform/contactstore/ContactFixtures.h"
#include "tests/support/TestMain.h"

#include <QStringDecoder>

using namespace talvor;
using namespace Qt::StringLiterals;
using Reason = VCardParseError::Reason;

// Lets Reason travel through the QTest data tables as a column type. The macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(Reason)

using test::contactFixture;

namespace {

// For fixtures that must be readable: a parse error ends the run and names the fixture. The card
// is returned by value, so it does not depend on the local result.
VCardCard readFixture(const QString &name)
{
    auto card = readVCard(contactFixture(name));
    if (!card)
        qFatal("fixture %s does not read: %s", qPrintable(name), qPrintable(card.error().description()));
    return *card;
}

// Returns a reference into the card, so the card must outlive it. nth counts matches from 0, and a
// missing property ends the run.
const VCardProperty &propertyNamed(const VCardCard &card, QStringView name, int nth = 0)
{
    for (const VCardProperty &candidate : card.properties) {
        // nth is lowered only on a match, because && stops early otherwise. With nth = 1 the first
        // match sees 1 and lowers it to 0, and the second is returned.
        if (candidate.is(name) && nth-- == 0)
            return candidate;
    }
    qFatal("no property %s", qPrintable(name.toString()));
}

} // namespace

// Holds no state; a slot ending in _data fills the rows for the slot of the same name.
class VCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesAnUntouchedCardBackByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"folded-escaped-v4.vcf", "grouped-v3.vcf", "group-v4.vcf", "foreign-v4.vcf"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void writesAnUntouchedCardBackByteForByte()
    {
        QFETCH(QString, name);
        const QByteArray bytes = contactFixture(name);
        const auto card = readVCard(bytes);
        // The message can be evaluated even when the check passes, so error() is asked for only
        // when there is no card.
        QVERIFY2(card, qPrintable(card ? QString() : card.error().description()));
        QCOMPARE(card->serialize(), bytes);
    }

    void unfoldsLinesAndReadsTheirParts()
    {
        const VCardCard card = readFixture(u"folded-escaped-v4.vcf"_s);
        QCOMPARE(card.version, VCardVersion::V4);
        QCOMPARE(card.lineBreak, QByteArray("\r\n"));
        // The fold splits the two bytes of "ë"; unfolded before decoding, the name reads whole.
        QCOMPARE(unescapeVCardText(propertyNamed(card, u"FN").value), u"Zoë Lindqvist"_s);
        QCOMPARE(unescapeVCardText(propertyNamed(card, u"NOTE").value),
                 u"Met at the acoustics conference, hall B; asked about the measurement rig.\nFollow up in spring."_s);
        // Splitting comes before unescaping. The other way round, the escaped semicolon in
        // "Research; Development" would look like a separator and give four components instead of
        // three.
        const QStringList org = splitVCardComponents(propertyNamed(card, u"ORG").value);
        QCOMPARE(org.size(), 3);
        QCOMPARE(unescapeVCardText(org[0]), u"Lindqvist, Berg & Partners"_s);
        QCOMPARE(unescapeVCardText(org[1]), u"Research; Development"_s);

        const VCardProperty &workPhone = propertyNamed(card, u"TEL");
        QCOMPARE(workPhone.typeTokens(), (QStringList{u"work"_s, u"voice"_s}));
        QCOMPARE(workPhone.parameterValues(u"PREF"), QStringList{u"1"_s});
        // Only the first colon outside quotes ends the parameters; the value keeps its own colon
        // and semicolon.
        QCOMPARE(workPhone.value, u"tel:+46-8-555-0123;ext=42"_s);
        // A quoted value keeps its comma; RFC 6868 "^n" is a line break.
        const VCardProperty &address = propertyNamed(card, u"ADR");
        // Parameters keep their order in the line, so LABEL is found second.
        QCOMPARE(address.parameters.at(1).name, u"LABEL"_s);
        QCOMPARE(address.parameters.at(1).values, QStringList{u"Storgatan 1\n114 55 Stockholm, Sweden"_s});
    }

    void readsGroupsAndOldStyleParameters()
    {
        const VCardCard card = readFixture(u"grouped-v3.vcf"_s);
        QCOMPARE(card.version, VCardVersion::V3);
        QCOMPARE(card.lineBreak, QByteArray("\n"));
        const VCardProperty &email = propertyNamed(card, u"EMAIL");
        QCOMPARE(email.group, u"item1"_s);
        QCOMPARE(email.typeTokens(), (QStringList{u"internet"_s, u"pref"_s}));
        // Two groups each have an X-ABLabel; index 1 asks for the second, which has to keep its
        // own group.
        QCOMPARE(propertyNamed(card, u"X-ABLabel", 1).group, u"item2"_s);
        QCOMPARE(propertyNamed(card, u"PHOTO").value,
                 u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4//8/AAX+Av6n1qTCAAAAAElFTkSuQmCC"_s);

        // Parameters without a name count as types in a 3.0 card too, and typeTokens() gives them
        // in lower case.
        const auto nameless = readVCard("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;WORK;VOICE:1\r\nEND:VCARD\r\n");
        QVERIFY(nameless);
        QCOMPARE(propertyNamed(*nameless, u"TEL").typeTokens(), (QStringList{u"work"_s, u"voice"_s}));
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reason>("reason");
        // Counted from 1 over the lines of the input; 0 stands for errors not tied to a line, such
        // as a missing END or VERSION.
        QTest::addColumn<int>("line");
        const QByteArray head = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
        QTest::newRow("line without colon") << contactFixture(u"broken.vcf"_s) << Reason::MalformedLine << 5;
        QTest::newRow("bad property name") << head + "FULL NAME:x\r\nEND:VCARD\r\n" << Reason::MalformedLine << 3;
        QTest::newRow("unterminated quote") << head + "ADR;LABEL=\"open:x\r\nEND:VCARD\r\n" << Reason::MalformedLine << 3;
        QTest::newRow("no END") << head + "FN:x\r\n" << Reason::Unterminated << 0;
        QTest::newRow("empty file") << QByteArray() << Reason::NoCard << 0;
        QTest::newRow("two cards") << head + "END:VCARD\r\n" + head + "END:VCARD\r\n" << Reason::MoreThanOneCard << 4;
        QTest::newRow("text after the card") << head + "END:VCARD\r\nhello:x\r\n" << Reason::TextOutsideCard << 4;
        QTest::newRow("nested card") << head + "BEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n" << Reason::NestedCard << 3;
        QTest::newRow("no version") << QByteArray("BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n") << Reason::NoVersion << 0;
        QTest::newRow("vCard 2.0") << QByteArray("BEGIN:VCARD\r\nVERSION:2.0\r\nN:a;b\r\nEND:VCARD\r\n")
                                   << Reason::UnsupportedVersion << 0;
        // The byte E9 is "é" in Latin-1 but no valid UTF-8 here. The same byte is accepted in a
        // 2.1 card, as a later table shows.
        QTest::newRow("Latin-1 text") << head + "FN:Jos\xe9\r\nEND:VCARD\r\n" << Reason::NotUtf8 << 3;
    }
    void refusesWhatItCannotRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Reason, reason);
        QFETCH(int, line);
        const auto card = readVCard(bytes);
        QVERIFY(!card);
        QCOMPARE(card.error().reason, reason);
        QCOMPARE(card.error().line, line);
        QVERIFY(!card.error().description().isEmpty());
    }

    void readsVersion21LinesAsVersion3_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("written"); // the line as the card writes it now
        // Bare types are gathered into one TYPE parameter, with their order and case kept.
        QTest::newRow("bare type parameters") << QByteArray("TEL;CELL;PREF:+1 555") << QByteArray("TEL;TYPE=CELL,PREF:+1 555");
        QTest::newRow("bare and named types") << QByteArray("TEL;TYPE=WORK;FAX:1") << QByteArray("TEL;TYPE=WORK,FAX:1");
        // CHARSET and ENCODING disappear, because the value is decoded and then written as plain
        // UTF-8.
        QTest::newRow("quoted-printable UTF-8")
            << QByteArray("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 M=C3=BCller") << QByteArray("FN:José Müller");
        // The "=" at the line end is a soft break. Its two halves, D0 and B0, form one letter, so
        // the lines must be joined before the bytes are decoded as UTF-8.
        QTest::newRow("soft line break inside a letter")
            << QByteArray("FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=98=D0=B2=D0=\r\n=B0=D0=BD") << QByteArray("FN:Иван");
        // =3D becomes "=", while =0D=0A becomes a line break that 3.0 writes as the escape \n.
        QTest::newRow("bare QUOTED-PRINTABLE") << QByteArray("NOTE;QUOTED-PRINTABLE:a=3Db=0D=0Ac")
                                               << QByteArray("NOTE:a=b\\nc");
        // An "=" not followed by two hex digits stays as it is: neither "=2 " nor "=ZZ" is an
        // escape.
        QTest::newRow("equals sign that is no escape")
            << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:1+1=2 =ZZ") << QByteArray("NOTE:1+1=2 =ZZ");
        QTest::newRow("8-bit Latin-1") << QByteArray("FN;CHARSET=ISO-8859-1:Jos\xe9") << QByteArray("FN:José");
        QTest::newRow("8-bit windows-1251") << QByteArray("ORG;CHARSET=windows-1251:\xc8\xe2\xe0\xed")
                                            << QByteArray("ORG:Иван");
        QTest::newRow("no charset, UTF-8") << QByteArray("FN:Jos\xc3\xa9") << QByteArray("FN:José");
        // Without a charset, valid UTF-8 is taken as such, as in the row above; other bytes fall
        // back to a reading in which E9 is "é".
        QTest::newRow("no charset, not UTF-8") << QByteArray("FN:Jos\xe9") << QByteArray("FN:José");
        QTest::newRow("unknown charset") << QByteArray("FN;CHARSET=X-NOWHERE:Jos\xc3\xa9") << QByteArray("FN:José");
        // The escaped semicolon stays escaped. The comma is plain text in 2.1 but a separator in
        // 3.0, so it gains a backslash.
        QTest::newRow("escapes of 3.0") << QByteArray("N:Smith\\;Jones;Ann, Jr.;;")
                                        << QByteArray("N:Smith\\;Jones;Ann\\, Jr.;;");
        // A backslash that escapes nothing is literal in 2.1 and must be doubled for 3.0.
        QTest::newRow("backslash") << QByteArray("NOTE:C:\\temp") << QByteArray("NOTE:C:\\\\temp");
        QTest::newRow("URL value") << QByteArray("PHOTO;VALUE=URL:http://x.example/a.jpg")
                                   << QByteArray("PHOTO;VALUE=uri:http://x.example/a.jpg");
        // The value is spread over indented lines and closed by an empty one; the pieces "/9j/"
        // and "4AA=" are joined without the white space.
        QTest::newRow("base64") << QByteArray("PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n /9j/\r\n 4AA=\r\n")
                                << QByteArray("PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AA=");
        QTest::newRow("bare BASE64") << QByteArray("PHOTO;BASE64;GIF:R0lG") << QByteArray("PHOTO;ENCODING=b;TYPE=GIF:R0lG");
    }
    void readsVersion21LinesAsVersion3()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, written);
        const auto card = readVCard("BEGIN:VCARD\r\nVERSION:2.1\r\n" + line + "\r\nEND:VCARD\r\n");
        QVERIFY2(card, qPrintable(card ? QString() : card.error().description()));
        QCOMPARE(card->version, VCardVersion::V3);
        // Written afresh, every line of it, never again in 2.1.
        QCOMPARE(card->serialize(), "BEGIN:VCARD\r\nVERSION:3.0\r\n" + written + "\r\nEND:VCARD\r\n");
    }

    void toleratesWhatOtherWritersDo()
    {
        // A byte-order mark, bare LF, a tab fold, blank lines around and inside the card.
        const QByteArray bytes = "\xEF\xBB\xBF\nBEGIN:VCARD\nVERSION:3.0\nFN:Long\n\tName\n\nEND:VCARD\n\n";
        const auto card = readVCard(bytes);
        QVERIFY(card);
        // Unfolding removes the line break and the tab together, so no space appears between the
        // two parts.
        QCOMPARE(propertyNamed(*card, u"FN").value, u"LongName"_s);
        QCOMPARE(card->serialize(), bytes);
    }

    void foldsWithoutSplittingUtf8_data()
    {
        // The rows differ in bytes per letter, which moves the place where a fold may fall. At 75
        // bytes a line, "NOTE:" and 23 three-byte letters make 74, and a 24th letter must go to
        // the next line whole.
        QTest::addColumn<QString>("value");
        QTest::newRow("ASCII") << QString(200, u'x');
        QTest::newRow("two-byte letters") << QString(90, u'ж');
        QTest::newRow("three-byte letters") << QString(70, u'語');
        QTest::newRow("four-byte emoji") << QString(u"a🙂"_s).repeated(40);
        QTest::newRow("exactly one line") << QString(72, u'y');
    }
    void foldsWithoutSplittingUtf8()
    {
        QFETCH(QString, value);
        const VCardProperty note{{}, u"NOTE"_s, {}, value, {}};
        const QByteArray folded = writeVCardProperty(note, VCardVersion::V4, "\r\n");
        QVERIFY(folded.endsWith("\r\n"));
        // The final line break is cut off first, or the split would yield an empty last piece that
        // fails the check for a leading space. Every piece but the last still ends in "\r".
        const QList<QByteArray> lines = folded.chopped(2).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            QVERIFY(line.endsWith('\r') || i == lines.size() - 1);
            if (line.endsWith('\r'))
                line.chop(1);
            // The limit counts bytes, including the leading space of a continuation line but not
            // the line break.
            QVERIFY2(line.size() <= vcardLineLimit, line.constData());
            QCOMPARE(line.startsWith(' '), i > 0);
            auto decoder = QStringDecoder(QStringDecoder::Utf8);
            decoder(line);
            QVERIFY2(!decoder.hasError(), "a physical line splits a UTF-8 sequence");
        }
        // The folded property already ends in a line break, so END can follow directly.
        const auto card = readVCard("BEGIN:VCARD\r\nVERSION:4.0\r\n" + folded + "END:VCARD\r\n");
        QVERIFY(card);
        QCOMPARE(propertyNamed(*card, u"NOTE").value, value);
    }

    void escapesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << u"Ada"_s << u"Ada"_s;
        QTest::newRow("comma and semicolon") << u"a, b; c"_s << u"a\\, b\\; c"_s;
        QTest::newRow("backslash") << u"C:\\x"_s << u"C:\\\\x"_s;
        QTest::newRow("line breaks") << u"one\ntwo"_s << u"one\\ntwo"_s;
    }
    void escapesText()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escapeVCardText(text), escaped);
        QCOMPARE(unescapeVCardText(escaped), text);
        // These two checks go one way only and do not depend on the row: CRLF is written as a
        // single \n escape, and the reader also takes \N and an escaped colon.
        QCOMPARE(escapeVCardText(u"a\r\nb"_s), u"a\\nb"_s);
        QCOMPARE(unescapeVCardText(u"a\\Nb\\:c"_s), u"a\nb:c"_s);
    }

    void quotesParameterValuesThatNeedIt()
    {
        VCardProperty property{u"item1"_s, u"X-PLACE"_s, {}, u"v"_s, {}};
        // LABEL and X-URI hold a comma or colon and need quotes, TYPE has two plain values, and
        // X-NOTE holds the characters that RFC 6868 writes with a caret.
        property.parameters = {{u"LABEL"_s, {u"Main St. 1, Springfield"_s}},
                               {u"X-URI"_s, {u"geo:1,2"_s}},
                               {u"TYPE"_s, {u"home"_s, u"work"_s}},
                               {u"X-NOTE"_s, {u"say \"hi\"\nbye ^"_s}}};
        const QByteArray line = writeVCardProperty(property, VCardVersion::V4, "\r\n");
        // The quote, line break and caret in X-NOTE become ^', ^n and ^^, after which that value
        // needs no quotes. The first line is exactly 75 bytes, so the fold falls inside "work" and
        // the "k" follows after one space.
        QCOMPARE(line, QByteArray("item1.X-PLACE;LABEL=\"Main St. 1, Springfield\";X-URI=\"geo:1,2\";TYPE=home,wor\r\n"
                                  " k;X-NOTE=say ^'hi^'^nbye ^^:v\r\n"));
        const auto card = readVCard("BEGIN:VCARD\r\nVERSION:4.0\r\n" + line + "END:VCARD\r\n");
        QVERIFY(card);
        // Index 2, as the BEGIN and VERSION lines come first in the list. Reading fills raw, which
        // the property built by hand leaves empty, so it is cleared and only the parsed parts are
        // compared.
        VCardProperty read = card->properties.at(2);
        read.raw.clear();
        QCOMPARE(read, property);
    }
};

TALVOR_TEST_MAIN(VCardTest)
#include "tst_vcard.moc"
