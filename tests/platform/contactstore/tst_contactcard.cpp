/*
 * Checks that contact cards can be read into a Contact and that a changed Contact goes back into
 * the card with few changes to its bytes. Card bytes pass through readVCard into a VCardCard, and
 * ContactCardFields turns that into a Contact. A test changes the Contact,
 * ContactCardEditor::setContact writes the difference into the same VCardCard, and serialize()
 * gives the new bytes. Those bytes are compared with an expected text or read again to see that
 * the values survive. The small helpers at the top carry out these steps, so that most tests state
 * just their input, the edit and the expected result.
 */
#include "platform/contactstore/ContactCardEditor.h"
#include "platform/contactstore/ContactCardFields.h"
#include "platform/contactstore/ContactLabel.h"
#include "platform/contactstore/VCardReader.h"
#include "platform/contactstore/VCardWriter.h"
#include "tests/platform/contactstore/ContactFixtures.h"
#include "tests/support/TestMain.h"


#include <functional>

using namespace talvor;
using namespace Qt::StringLiterals;

using test::contactFixture;

namespace {

const QString book = u"BOOK"_s;
// The card's identifier goes into the identifiers of its labeled values, so reading and editing
// have to use the same one for a Contact to match its card.
const QString identifier = u"BOOK/card"_s;

// Stops the whole test program on a card that does not parse. QVERIFY cannot be used here, since
// it leaves the function with a plain return and this function has to return a card.
VCardCard cardOf(const QByteArray &bytes)
{
    auto card = readVCard(bytes);
    if (!card)
        qFatal("card does not read: %s", qPrintable(card.error().description()));
    return *card;
}

// Each line passed in has to end with its own CRLF, because END:VCARD follows directly:
// "TEL:1\r\n" gives BEGIN, VERSION:4.0, TEL:1 and END on four separate lines.
VCardCard cardWith(const QByteArray &lines, const QByteArray &version = "4.0")
{
    return cardOf("BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n");
}

Contact contactOf(const VCardCard &card)
{
    return ContactCardFields::contact(card, identifier, book);
}

// The card's bytes after `edit` changed the contact it holds.
QByteArray edited(VCardCard card, const std::function<void(Contact &)> &edit)
{
    // The edit starts from what the card itself reads as, so fields that `edit` leaves alone equal
    // the card's and do not count as changes. The card is a by-value parameter, so the caller's
    // card keeps its content.
    Contact contact = contactOf(card);
    edit(contact);
    // The editor works on `card` itself and not on a copy, which is why the serialize() below
    // already shows the edit.
    ContactCardEditor(card, identifier).setContact(contact);
    return card.serialize();
}

// Builds an expected text from an original one. A missing `before` is fatal, since the result
// would otherwise be the unchanged original and a test could pass without an edit having happened.
// QByteArray::replace changes each occurrence, so `before` has to be long enough to match just the
// intended place.
QByteArray replaced(QByteArray bytes, const QByteArray &before, const QByteArray &after)
{
    if (!bytes.contains(before))
        qFatal("'%s' is not in the card", before.constData());
    return bytes.replace(before, after);
}

} // namespace

// Qt Test calls the private slots. A slot whose name ends in _data fills the table for the slot of
// the same name, which then runs once for each row; the others run once.
class ContactCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsLabels_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("label"); // empty: none
        QTest::newRow("cell") << QByteArray("TEL;TYPE=cell:1\r\n") << ContactLabel::mobile;
        // The quotes do not make the list one value: the comma inside still separates voice from
        // cell, and cell decides the label.
        QTest::newRow("quoted list") << QByteArray("TEL;TYPE=\"voice,cell\":1\r\n") << ContactLabel::mobile;
        QTest::newRow("home fax") << QByteArray("TEL;TYPE=HOME,FAX:1\r\n") << ContactLabel::homeFax;
        // Repeated TYPE parameters count together like one list, so WORK and FAX combine into a
        // single label, whatever the case of the parameter name.
        QTest::newRow("work fax, repeated TYPE") << QByteArray("TEL;type=WORK;type=FAX:1\r\n") << ContactLabel::workFax;
        QTest::newRow("fax alone") << QByteArray("TEL;TYPE=fax:1\r\n") << ContactLabel::otherFax;
        // A parameter without a name is taken as a type, the short form that vCard 2.1 allows.
        QTest::newRow("nameless parameter") << QByteArray("TEL;CELL:1\r\n") << ContactLabel::mobile;
        QTest::newRow("voice names no label") << QByteArray("TEL;TYPE=voice;PREF=1:1\r\n") << QString();
        QTest::newRow("e-mail home") << QByteArray("EMAIL;TYPE=internet,home:a@b\r\n") << ContactLabel::home;
        QTest::newRow("e-mail without type") << QByteArray("EMAIL:a@b\r\n") << QString();
        QTest::newRow("known group label") << QByteArray("item1.TEL:1\r\nitem1.X-ABLabel:_$!<Main>!$_\r\n")
                                           << ContactLabel::main;
        // The group prefix is matched without regard to case, item7 against ITEM7, and the label
        // found that way replaces the one that TYPE=cell would give.
        QTest::newRow("group label wins over type")
            << QByteArray("item7.TEL;TYPE=cell:1\r\nITEM7.X-ABLabel:_$!<iPhone>!$_\r\n") << ContactLabel::iPhone;
        QTest::newRow("own group label") << QByteArray("item1.EMAIL:a@b\r\nitem1.X-ABLabel:Club\\, board\r\n")
                                         << u"Club, board"_s;
        // A name inside the _$!<...>!$_ wrapper that matches no known label is kept as a label of
        // its own, without the wrapper.
        QTest::newRow("unknown named label") << QByteArray("item1.TEL:1\r\nitem1.X-ABLabel:_$!<Car>!$_\r\n") << u"Car"_s;
        QTest::newRow("plain known label") << QByteArray("item1.TEL:1\r\nitem1.X-ABLabel:Main\r\n") << ContactLabel::main;
        QTest::newRow("plain known label, any case")
            << QByteArray("item1.EMAIL:a@b\r\nitem1.X-ABLabel:OTHER\r\n") << ContactLabel::other;
        // X-ABLabel belongs to the property with the same group prefix, so a label in item2 must
        // not reach the number in item1.
        QTest::newRow("label of another group") << QByteArray("item1.TEL:1\r\nitem2.X-ABLabel:Other\r\n") << QString();
    }
    void readsLabels()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, label);
        const Contact contact = contactOf(cardWith(lines));
        // Joining both lists lets a row use either TEL or EMAIL. The size check also shows that a
        // label line does not turn into a value of its own.
        const QList<ContactLabeledValue> values = contact.phoneNumbers + contact.emailAddresses;
        QCOMPARE(values.size(), 1);
        // A value without a label has to give nullopt; an optional holding an empty string would
        // fail here.
        QCOMPARE(values.first().label, label.isEmpty() ? std::nullopt : std::optional(label));
    }

    void writesLabelsThatReadBack_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("label"); // empty: none
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("mobile") << true << ContactLabel::mobile << QByteArray("TEL;TYPE=cell:+1 555\r\n");
        QTest::newRow("home fax") << true << ContactLabel::homeFax << QByteArray("TEL;TYPE=home,fax:+1 555\r\n");
        QTest::newRow("pager") << true << ContactLabel::pager << QByteArray("TEL;TYPE=pager:+1 555\r\n");
        // Labels without a TYPE word of their own, such as main, are written as an X-ABLabel line
        // tied to the value by a shared group prefix, and in plain text without the wrapper that
        // reading accepts.
        QTest::newRow("main") << true << ContactLabel::main
                              << QByteArray("item1.TEL:+1 555\r\nitem1.X-ABLabel:Main\r\n");
        QTest::newRow("other") << true << ContactLabel::other
                               << QByteArray("item1.TEL:+1 555\r\nitem1.X-ABLabel:Other\r\n");
        QTest::newRow("iPhone") << true << ContactLabel::iPhone
                                << QByteArray("item1.TEL:+1 555\r\nitem1.X-ABLabel:iPhone\r\n");
        QTest::newRow("own label") << true << u"Front desk; 2nd"_s
                                   << QByteArray("item1.TEL:+1 555\r\nitem1.X-ABLabel:Front desk\\; 2nd\r\n");
        QTest::newRow("no label") << true << QString() << QByteArray("TEL:+1 555\r\n");
        QTest::newRow("work e-mail") << false << ContactLabel::work << QByteArray("EMAIL;TYPE=work:+1 555\r\n");
        QTest::newRow("other e-mail") << false << ContactLabel::other
                                      << QByteArray("item1.EMAIL:+1 555\r\nitem1.X-ABLabel:Other\r\n");
        QTest::newRow("school e-mail") << false << ContactLabel::school
                                       << QByteArray("item1.EMAIL:+1 555\r\nitem1.X-ABLabel:School\r\n");
    }
    void writesLabelsThatReadBack()
    {
        QFETCH(bool, phone);
        QFETCH(QString, label);
        QFETCH(QByteArray, lines);
        VCardCard card = ContactCardEditor::newCard(u"card"_s, false);
        Contact contact;
        // The identifier stays empty because a new value has none yet; reading derives it. That is
        // why label and value are compared one by one below instead of the whole struct.
        const ContactLabeledValue value{{}, label.isEmpty() ? std::nullopt : std::optional(label), u"+1 555"_s};
        (phone ? contact.phoneNumbers : contact.emailAddresses).append(value);
        QVERIFY(ContactCardEditor(card, identifier).setContact(contact));
        const QByteArray bytes = card.serialize();
        // The leading line break ties the match to the start of a line. Without it, the expected
        // "TEL:+1 555" of the unlabeled row would also be found inside "item1.TEL:+1 555", and a
        // wrong group would go unnoticed.
        QVERIFY2(bytes.contains("\r\n" + lines), bytes.constData());
        const Contact read = contactOf(cardOf(bytes));
        const QList<ContactLabeledValue> values = phone ? read.phoneNumbers : read.emailAddresses;
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first().label, value.label);
        QCOMPARE(values.first().value, value.value);
    }

    void readsNames_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("organization");
        // N decides when it has content: the "Dr." in FN does not end up in the given name.
        QTest::newRow("structured name") << QByteArray("FN:Dr. Jo Park\r\nN:Park;Jo;;Dr.;\r\n") << u"Jo"_s << u"Park"_s << QString();
        // Without N, FN is split at its first space, so "Ana María Ruiz" gives "Ana" and "María
        // Ruiz".
        QTest::newRow("formatted name only") << QByteArray("FN:Ana María Ruiz\r\n") << u"Ana"_s << u"María Ruiz"_s << QString();
        // An N with nothing but separators counts as no name, so FN is used; a single word becomes
        // the given name.
        QTest::newRow("one word") << QByteArray("FN:Cher\r\nN:;;;;\r\n") << u"Cher"_s << QString() << QString();
        // An FN equal to the organisation's name is not split into a person's name, and just the
        // first part of ORG is taken, leaving out "Sales".
        QTest::newRow("organisation card") << QByteArray("FN:Acme Labs\r\nORG:Acme Labs;Sales\r\n") << QString()
                                           << QString() << u"Acme Labs"_s;
        // With KIND:org the organisation comes from FN even though there is no ORG line.
        QTest::newRow("kind org") << QByteArray("KIND:org\r\nFN:Guild Hall\r\n") << QString() << QString() << u"Guild Hall"_s;
        // Escaped separators belong to the text: N is split at the bare semicolons first, and
        // "O\;Neil" then reads as "O;Neil".
        QTest::newRow("escaped parts") << QByteArray("N:O\\;Neil;Sam\\, Jr;;;\r\nORG:A\\, B;C\r\n") << u"Sam, Jr"_s
                                       << u"O;Neil"_s << u"A, B"_s;
    }
    void readsNames()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, given);
        QFETCH(QString, family);
        QFETCH(QString, organization);
        const Contact contact = contactOf(cardWith(lines));
        QCOMPARE(contact.givenName, given);
        QCOMPARE(contact.familyName, family);
        QCOMPARE(contact.organizationName, organization);
    }

    void changesNothingWhenNothingChanged_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"folded-escaped-v4.vcf", "grouped-v3.vcf", "foreign-v4.vcf"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void changesNothingWhenNothingChanged()
    {
        QFETCH(QString, name);
        VCardCard card = cardOf(contactFixture(name));
        // setContact returns false when the contact equals what the card holds. The byte
        // comparison after it also covers folds, line ends and properties that a Contact has no
        // field for.
        QVERIFY(!ContactCardEditor(card, identifier).setContact(contactOf(card)));
        QCOMPARE(card.serialize(), contactFixture(name));
    }

    void rewritesOnlyTheNameLines()
    {
        const QByteArray original = contactFixture(u"folded-escaped-v4.vcf"_s);
        const QByteArray bytes = edited(cardOf(original), [](Contact &contact) { contact.givenName = u"Zoey"_s; });
        // The original FN is folded between the two bytes of one UTF-8 character, C3 and AB, so
        // the reader has to join lines as bytes before decoding them. The new FN is composed
        // afresh from the name parts, and so gains the prefix and middle names that the old one
        // left out.
        QByteArray expected = replaced(original, "FN:Zo\xc3\r\n \xab Lindqvist\r\n", "FN:Dr. Zoey Maria Anna Lindqvist\r\n");
        // In N just the given name changes; the parts after it keep their bytes.
        expected = replaced(expected, "N:Lindqvist;Zo\xc3\xab;", "N:Lindqvist;Zoey;");
        QCOMPARE(bytes, expected);

        // Names read from FN alone go into a new N together.
        const VCardCard formattedOnly = cardWith("FN:Ana Ruiz\r\n");
        const QByteArray renamed = edited(formattedOnly, [](Contact &contact) { contact.familyName = u"Ruiz Gil"_s; });
        // The expected card goes through cardWith and serialize() as well, so both sides have the
        // same frame and line ends, and the new N is expected directly after FN.
        QCOMPARE(renamed, cardWith("FN:Ana Ruiz Gil\r\nN:Ruiz Gil;Ana;;;\r\n").serialize());
    }

    // Names and organisations that a card gives only through FN read back after an edit of
    // any one of them.
    void namesEditedReadBack_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("organization");
        // This card reads as Ana and Ruiz with no organisation. Each row lists the names wanted
        // after the edit, differing from that in one field, so the fields not touched must survive
        // although N was empty.
        const QByteArray emptyName = "FN:Ana Ruiz\r\nN:;;;;\r\n";
        QTest::newRow("empty N, family changed") << emptyName << u"Ana"_s << u"Ruiz Gil"_s << QString();
        QTest::newRow("empty N, given changed") << emptyName << u"Anna"_s << u"Ruiz"_s << QString();
        QTest::newRow("empty N, organisation added") << emptyName << u"Ana"_s << u"Ruiz"_s << u"Acme"_s;
        QTest::newRow("no N, given changed") << QByteArray("FN:Ana Ruiz\r\n") << u"Anna"_s << u"Ruiz"_s << QString();
        // "Guild Hall" is known from FN alone as the organisation. Once the card also has a given
        // name, the organisation must still read back unchanged.
        QTest::newRow("kind org, name added") << QByteArray("KIND:org\r\nFN:Guild Hall\r\n") << u"Jo"_s << QString()
                                              << u"Guild Hall"_s;
    }
    void namesEditedReadBack()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, given);
        QFETCH(QString, family);
        QFETCH(QString, organization);
        const QByteArray bytes = edited(cardWith(lines), [&](Contact &contact) {
            contact.givenName = given;
            contact.familyName = family;
            contact.organizationName = organization;
        });
        // What counts here is the reading after a full round trip through bytes, so the rows do
        // not fix how the lines are laid out.
        const Contact back = contactOf(cardOf(bytes));
        QCOMPARE(back.givenName, given);
        QCOMPARE(back.familyName, family);
        QCOMPARE(back.organizationName, organization);
    }

    void movesLabeledValuesIntoTheExistingPlaces()
    {
        const QByteArray original = contactFixture(u"grouped-v3.vcf"_s);
        // These four pieces stand next to each other in the fixture, in this order, with bare LF
        // line ends. As phone numbers they have the indexes 0 for cell, 1 for desk and 2 for fax.
        const QByteArray cell = "TEL;type=CELL;type=VOICE;type=pref:+234 803 555 0142\n";
        const QByteArray desk = "item2.TEL:+234 1 555 0100\n";
        const QByteArray deskLabel = "item2.X-ABLabel:Front desk\n";
        const QByteArray fax = "TEL;type=HOME;type=FAX:+234 1 555 0199\n";

        // Relabelling writes the line again and drops its group label.
        QByteArray bytes = edited(cardOf(original), [](Contact &contact) { contact.phoneNumbers[1].label = ContactLabel::mobile; });
        // The group prefix item2 stays on the number even though its label line is gone and TYPE
        // now carries the label.
        QCOMPARE(bytes, replaced(original, desk + deskLabel, "item2.TEL;TYPE=cell:+234 1 555 0100\n"));

        // Removing the first number: the others move up, each with its own bytes.
        bytes = edited(cardOf(original), [](Contact &contact) { contact.phoneNumbers.removeFirst(); });
        // Three TEL places become two: desk moves into the place of cell and fax into that of
        // desk. The label line is no TEL line, so it stays where it was and now follows fax; the
        // prefix item2 still ties it to desk.
        QCOMPARE(bytes, replaced(original, cell + desk + deskLabel + fax, desk + fax + deskLabel));

        // Reordering swaps the lines; a value added goes after the last of its kind.
        bytes = edited(cardOf(original), [](Contact &contact) {
            contact.phoneNumbers.swapItemsAt(0, 2);
            contact.phoneNumbers.append({{}, ContactLabel::work, u"+234 1 555 0177"_s});
        });
        // Fax and cell trade places with their original parameters intact, while desk and its
        // label do not move. The new number follows cell, now the last TEL line.
        QCOMPARE(bytes, replaced(original, cell + desk + deskLabel + fax,
                                 fax + desk + deskLabel + cell + "TEL;TYPE=work:+234 1 555 0177\n"));

        // A changed value keeps its group, its label and its other parameters.
        bytes = edited(cardOf(original), [](Contact &contact) { contact.emailAddresses[0].value = u"c@okafor.example"_s; });
        QCOMPARE(bytes, replaced(original, "chidi@okafor.example", "c@okafor.example"));
    }

    void replacesTheInlinePhoto_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        // "/9j/" is Base64 for FF D8 FF, the first three bytes of the test image. vCard 3 names
        // the encoding and type in parameters, while vCard 4 puts both into a data URI.
        QTest::newRow("vCard 3") << u"grouped-v3.vcf"_s << QByteArray("PHOTO;ENCODING=b;TYPE=JPEG:/9j/");
        QTest::newRow("vCard 4") << u"foreign-v4.vcf"_s << QByteArray("PHOTO:data:image/jpeg;base64,/9j/");
    }
    void replacesTheInlinePhoto()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        // A Contact carries no image type, so JPEG has to be recognised from the leading bytes.
        // The filler is not a real picture, which means the image must be stored without being
        // decoded.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'j');
        const QByteArray bytes = edited(cardOf(contactFixture(name)), [&](Contact &contact) { contact.imageData = jpeg; });
        QVERIFY(bytes.contains(written));
        // One occurrence shows that an old photo was replaced and not left beside the new one.
        QCOMPARE(bytes.count("PHOTO"), 1);
        QCOMPARE(contactOf(cardOf(bytes)).imageData, jpeg);

        // Empty image data means no photo, and the property goes away altogether instead of
        // staying with an empty value.
        const QByteArray removed = edited(cardOf(bytes), [](Contact &contact) { contact.imageData.clear(); });
        QVERIFY(!removed.contains("PHOTO"));
    }

    void newCardsReadBackWhatWasWritten_data()
    {
        QTest::addColumn<VCardVersion>("version");
        QTest::addColumn<QByteArray>("photoLine");
        // A new card is vCard 3; a card of vCard 4 filled in keeps its version.
        QTest::newRow("new card") << VCardVersion::V3 << QByteArray("\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo");
        QTest::newRow("vCard 4") << VCardVersion::V4 << QByteArray("\r\nPHOTO:data:image/png;base64,iVBORw0KGgo");
    }
    void newCardsReadBackWhatWasWritten()
    {
        QFETCH(VCardVersion, version);
        QFETCH(QByteArray, photoLine);
        Contact written;
        written.givenName = u"Ada, Countess"_s;
        written.familyName = u"King; Lovelace"_s;
        written.organizationName = u"Analytical Engines"_s;
        // The comma, the semicolon and this line break have special meaning in a vCard, so these
        // values read back correctly only if they are escaped when written and unescaped when
        // read.
        written.jobTitle = u"Programmer\nfirst of all"_s;
        written.phoneNumbers = {{{}, ContactLabel::mobile, u"+44 20 5550 1815"_s}, {{}, u"Workshop"_s, u"+44 20 5550 1843"_s}};
        written.emailAddresses = {{{}, ContactLabel::home, u"ada@engines.example"_s}};
        // Long enough to be folded over many lines.
        written.imageData = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x07');

        const QString uid = u"3C9F7B12-5D4E-4A8B-9C1D-2E3F4A5B6C7D"_s;
        // The vCard 4 card starts with an empty FN and N, so the edit has to fill existing lines,
        // and its version must not be turned into the 3.0 that newCard gives.
        VCardCard card = version == VCardVersion::V3 ? ContactCardEditor::newCard(uid, false)
                                                     : cardWith("UID:" + uid.toUtf8() + "\r\nFN:\r\nN:;;;;\r\n");
        QVERIFY(ContactCardEditor(card, identifier).setContact(written));
        const QByteArray bytes = card.serialize();
        QVERIFY(bytes.startsWith(version == VCardVersion::V3 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n"));
        // The 11 Base64 characters cover the eight-byte PNG signature. The last one also holds the
        // top two bits of the next byte, which are zero for the filler 0x07; a filler of 0x40 or
        // more would change it.
        QVERIFY2(bytes.contains(photoLine), bytes.left(600).constData());
        // The pieces still end in the CR of their CRLF, which the line limit does not count, hence
        // the one byte more. The photo's 3008 bytes become 4012 Base64 characters, so the folding
        // is put to real use.
        for (const QByteArray &line : bytes.split('\n'))
            QVERIFY(line.size() <= vcardLineLimit + 1);

        const VCardCard read = cardOf(bytes);
        QCOMPARE(read.version, version);
        Contact back = contactOf(read);
        QCOMPARE(back.givenName, written.givenName);
        QCOMPARE(back.familyName, written.familyName);
        QCOMPARE(back.organizationName, written.organizationName);
        QCOMPARE(back.jobTitle, written.jobTitle);
        QCOMPARE(back.imageData, written.imageData);
        QCOMPARE(back.phoneNumbers.size(), 2);
        QCOMPARE(back.phoneNumbers[0].label, ContactLabel::mobile);
        QCOMPARE(back.phoneNumbers[1].label, u"Workshop"_s);
        QCOMPARE(back.phoneNumbers[1].value, written.phoneNumbers[1].value);
        QCOMPARE(back.emailAddresses[0].value, written.emailAddresses[0].value);
        // The value as read, saved again, writes nothing.
        QVERIFY(!ContactCardEditor(card, identifier).setContact(back));
    }

    void derivesLabeledValueIdentifiersFromTheValue()
    {
        // The text "1" occurs twice as a number and once as an e-mail address, so the text alone
        // cannot tell these values apart.
        const VCardCard card = cardWith("TEL:1\r\nTEL:2\r\nTEL:1\r\nEMAIL:1\r\n");
        const Contact contact = contactOf(card);
        const Contact again = contactOf(cardOf(card.serialize()));
        QCOMPARE(again.phoneNumbers, contact.phoneNumbers);

        QSet<QString> identifiers;
        for (const ContactLabeledValue &value : contact.phoneNumbers + contact.emailAddresses) {
            QCOMPARE(value.identifier.size(), 36);
            identifiers.insert(value.identifier);
        }
        // Four different identifiers show that the kind of property matters, and so does which one
        // of several equal values it is.
        QCOMPARE(identifiers.size(), 4);

        // Values before or beside it do not change a value's identifier; its own text does.
        const Contact edited = contactOf(cardWith("TEL:0\r\nTEL:1\r\nTEL:2b\r\nTEL:1\r\nEMAIL:1\r\n"));
        // The numbers are now 0, 1, 2b, 1. The first "1" moved from index 0 to 1 and the second
        // from 2 to 3, yet both keep their identifiers, so equal values are told apart by their
        // order among themselves and not by their place in the list.
        QCOMPARE(edited.phoneNumbers[1].identifier, contact.phoneNumbers[0].identifier);
        QCOMPARE(edited.phoneNumbers[3].identifier, contact.phoneNumbers[2].identifier);
        QVERIFY(edited.phoneNumbers[2].identifier != contact.phoneNumbers[1].identifier);
        // The same card under another identifier gives its values other identifiers, which keeps
        // equal numbers in two cards distinct.
        QVERIFY(ContactCardFields::contact(card, u"BOOK/other"_s, book).phoneNumbers[0].identifier
                != contact.phoneNumbers[0].identifier);
    }

    void editsGroupMembers()
    {
        VCardCard group = cardOf(contactFixture(u"group-v4.vcf"_s));
        ContactCardEditor editor(group, u"BOOK/g"_s);
        // Adding a member that the group already has returns false and writes no second line.
        QVERIFY(!editor.addMember(u"4FBE8971-0BC3-424C-9C26-36C3E1EFF6B1"_s));
        QVERIFY(editor.addMember(u"new-one"_s));
        // The identifier is passed bare and in upper case, while the card holds it in lower case
        // behind "urn:uuid:". The match ignores both differences, so the line is found and
        // removed.
        QVERIFY(editor.removeMember(u"B2D1C6A4-2F0E-4C1F-9F8E-5D3A7C1B9E20"_s));
        QVERIFY(!editor.removeMember(u"B2D1C6A4-2F0E-4C1F-9F8E-5D3A7C1B9E20"_s));
        QVERIFY(editor.setGroupName(u"Readers, all"_s));
        QByteArray expected = replaced(contactFixture(u"group-v4.vcf"_s), "MEMBER:urn:uuid:b2d1c6a4-2f0e-4c1f-9f8e-5d3a7c1b9e20\r\n", "");
        // A bare identifier gets the "urn:uuid:" prefix when written, and the new line goes after
        // the last MEMBER, even though that one is a mailto address.
        expected = replaced(expected, "MEMBER:mailto:guest@nowhere.example\r\n",
                            "MEMBER:mailto:guest@nowhere.example\r\nMEMBER:urn:uuid:new-one\r\n");
        expected = replaced(expected, "FN:Reading circle", "FN:Readers\\, all");
        QCOMPARE(group.serialize(), expected);

        // Cards of address books that write groups as vCard 3 use their own properties.
        VCardCard oldStyle = ContactCardEditor::newCard(u"g3"_s, true);
        ContactCardEditor oldEditor(oldStyle, u"BOOK/g3"_s);
        oldEditor.setGroupName(u"Team"_s);
        // An identifier that already starts with "urn:uuid:" is written as it is, with no second
        // prefix and its upper case kept.
        oldEditor.addMember(u"urn:uuid:ABC"_s);
        const VCardCard read = cardOf(oldStyle.serialize());
        QVERIFY(ContactCardFields::isGroup(read));
        QCOMPARE(ContactCardFields::groupName(read), u"Team"_s);
        QCOMPARE(ContactCardFields::memberUris(read), QStringList{u"urn:uuid:ABC"_s});
        // The group's name stands in both FN and N, and the member line comes after them.
        QVERIFY(oldStyle.serialize().contains("\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nFN:Team\r\nN:Team\r\n"
                                              "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ABC\r\n"));
    }
};

// The moc output included below defines the meta-object that Q_OBJECT declares. As the class lives
// in a .cpp file, that output has to be included here, after the class definition.
TALVOR_TEST_MAIN(ContactCardTest)
#include "tst_contactcard.moc"
