/*
 * Checks which extension records and which email and phone strings pass validation, with many rows
 * placed just inside and just outside a limit. Each table-driven test comes as a pair: the
 * function ending in _data fills named columns, and Qt Test then runs its partner once per row,
 * where QFETCH reads the columns back by name and type. Records come from the shared fixtures, and
 * changed() hands back an altered copy, so a refused row differs from an accepted one only in what
 * its lambda touches. No state passes from one test to the next.
 */
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/DocumentRestoreRedirect.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/SourceDescriptor.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace talvor::PlanningExtensions;
using namespace Qt::StringLiterals;

// Columns keep their values as metatypes, so the two record types that serve as columns below are
// declared here, outside any namespace as the macro requires.
Q_DECLARE_METATYPE(talvor::PlanningExtensions::IdentityEdge)
Q_DECLARE_METATYPE(talvor::PlanningExtensions::ContactLocator)

namespace {
QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}
} // namespace

class ExtensionRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelsAtTheirEdges_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("valid");
        // The limit is 1024 bytes of UTF-8 and is inclusive. With ASCII text, bytes and characters
        // agree, so these two rows fix the number itself.
        QTest::newRow("1024 ascii bytes") << repeated(u"a"_s, 1024) << true;
        QTest::newRow("1025 ascii bytes") << repeated(u"a"_s, 1025) << false;
        // U+00E9 takes two bytes in UTF-8: 512 of them make 1024 and pass, 513 make 1026 and fail.
        // A check on QString::size() would see only 513 and let the second one through.
        QTest::newRow("1024 bytes of two-byte letters") << repeated(u"\u00E9"_s, 512) << true;
        QTest::newRow("1026 bytes in 513 characters") << repeated(u"\u00E9"_s, 513) << false;
        // 341 signs of three bytes give 1023, and the extra letter fills the limit exactly. 342
        // signs give 1026.
        QTest::newRow("1024 bytes of three-byte signs") << repeated(u"\u20AC"_s, 341) + u"a"_s << true;
        QTest::newRow("1026 bytes of three-byte signs") << repeated(u"\u20AC"_s, 342) << false;
        // An astral character is two QChars but four UTF-8 bytes, so 256 of them make 1024 and 257
        // make 1028. Counting each surrogate by itself as three bytes would refuse the first row.
        QTest::newRow("1024 bytes of astral characters") << repeated(QString::fromUcs4(U"\U0001F600"), 256) << true;
        QTest::newRow("1028 bytes of astral characters") << repeated(QString::fromUcs4(U"\U0001F600"), 257) << false;
        QTest::newRow("one character") << u"W"_s << true;
        // Labels are not trimmed before the emptiness check, so a lone space counts as content.
        QTest::newRow("only a space") << u" "_s << true;
        QTest::newRow("empty") << QString() << false;
    }
    void labelsAtTheirEdges()
    {
        QFETCH(QString, label);
        QFETCH(bool, valid);
        // validate() returns a result object, and the bool conversion reduces it to success or
        // failure. Every field but the label stays as in the fixture, so the label alone decides
        // the row.
        QCOMPARE(bool(changed(sourceDescriptor(), [&](SourceDescriptor &d) { d.label = label; }).validate()), valid);
    }

    void sourceDescriptorFields()
    {
        QVERIFY(sourceDescriptor().validate());
        // Entity types are case-sensitive: "reminder" is accepted, while "Event" with a capital is
        // refused on the next line.
        QVERIFY(changed(sourceDescriptor(), [](SourceDescriptor &d) { d.entityType = u"reminder"_s; }).validate());
        QVERIFY(!changed(sourceDescriptor(), [](SourceDescriptor &d) { d.entityType = u"Event"_s; }).validate());
        QVERIFY(!changed(sourceDescriptor(), [](SourceDescriptor &d) { d.providerClass = u"cal dav"_s; }).validate());
        QVERIFY(!changed(sourceDescriptor(), [](SourceDescriptor &d) { d.id = u"source-1"_s; }).validate());
        QVERIFY(!changed(sourceDescriptor(), [](SourceDescriptor &d) { d.schemaVersion = 2; }).validate());
    }

    void emailsAtTheirEdges_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        const QString domain = u"@example.org"_s; // 12 bytes
        QTest::newRow("plain") << u"ann@example.org"_s << true;
        // The domain takes 12 bytes, so 242 letters reach 254 in total and pass, and 243 reach 255
        // and fail.
        QTest::newRow("254 bytes") << repeated(u"a"_s, 242) + domain << true;
        QTest::newRow("255 bytes") << repeated(u"a"_s, 243) + domain << false;
        // The email limit counts bytes too: 121 * 2 + 12 = 254 passes, 122 * 2 + 12 = 256 fails
        // although the string has just 134 characters.
        QTest::newRow("254 bytes of two-byte letters") << repeated(u"\u00E9"_s, 121) + domain << true;
        QTest::newRow("256 bytes in 134 characters") << repeated(u"\u00E9"_s, 122) + domain << false;
        QTest::newRow("upper-case letter") << u"Ann@example.org"_s << false;
        // U+212A looks like a capital K and lower-cases to an ASCII k. An address must already
        // equal its lower-case form, so a check for A to Z alone would miss this one.
        QTest::newRow("kelvin sign lower-cases to k") << u"\u212A@example.org"_s << false;
        QTest::newRow("lower-case cyrillic") << u"\u0430\u043D\u044F@\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444"_s << true;
        QTest::newRow("trailing space") << u"ann@example.org "_s << false;
        QTest::newRow("leading tab") << u"\tann@example.org"_s << false;
        QTest::newRow("inner space") << u"an n@example.org"_s << false;
        // Whitespace means Unicode whitespace here. U+00A0 and U+2028 are refused just like the
        // ASCII space and tab above.
        QTest::newRow("no-break space") << u"ann\u00A0@example.org"_s << false;
        QTest::newRow("line separator") << u"ann\u2028@example.org"_s << false;
        // U+0600 joins with the character after it into one grapheme cluster. Code that walks the
        // text cluster by cluster would never meet the space alone, so the whitespace check has to
        // look at single code points.
        QTest::newRow("space hidden behind a prepended mark") << u"ann\u0600 x@example.org"_s << false;
        QTest::newRow("doubled at") << u"ann@@example.org"_s << true;
        QTest::newRow("leading at") << u"@ann@example.org"_s << true;
        QTest::newRow("three pieces") << u"ann@example@org"_s << false;
        QTest::newRow("no at") << u"ann.example.org"_s << false;
        QTest::newRow("nothing before the at") << u"@example.org"_s << false;
        QTest::newRow("nothing after the at") << u"ann@"_s << false;
        // The combining accent attaches to the at sign, and the two form a single cluster that no
        // longer counts as a separator.
        QTest::newRow("at with a combining mark") << u"ann@\u0301example.org"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void emailsAtTheirEdges()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(isNormalizedEmail(email), valid);
    }

    void phonesAtTheirEdges_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        // A phone number is a plus sign followed by 7 to 15 digits, both ends included, with no
        // separators of any kind.
        QTest::newRow("7 digits") << u"+1234567"_s << true;
        QTest::newRow("6 digits") << u"+123456"_s << false;
        QTest::newRow("15 digits") << u"+123456789012345"_s << true;
        QTest::newRow("16 digits") << u"+1234567890123456"_s << false;
        QTest::newRow("no plus") << u"12345678"_s << false;
        QTest::newRow("two plus signs") << u"++1234567"_s << false;
        QTest::newRow("space") << u"+49 1234567"_s << false;
        QTest::newRow("hyphen") << u"+49-1234567"_s << false;
        // QChar::isDigit() is true for full-width and Arabic-Indic digits. Only ASCII 0 to 9 may
        // pass, so the check cannot rely on it.
        QTest::newRow("full-width digits") << u"+\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17"_s << false;
        QTest::newRow("arabic-indic digits") << u"+\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s << false;
        QTest::newRow("plus alone") << u"+"_s << false;
    }
    void phonesAtTheirEdges()
    {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(isNormalizedPhone(phone), valid);
    }

    void contactLocatorsNeedEmailOrPhone_data()
    {
        QTest::addColumn<ContactLocator>("locator");
        QTest::addColumn<bool>("valid");
        // The fixture carries an email and no phone, which makes it the base for both the
        // phone-only row and the row with neither.
        const ContactLocator email = contactLocator();
        QTest::newRow("email") << email << true;
        QTest::newRow("phone") << changed(email, [](ContactLocator &l) {
            l.email.reset();
            l.phone = u"+4930123456"_s;
        }) << true;
        QTest::newRow("neither") << changed(email, [](ContactLocator &l) { l.email.reset(); }) << false;
        // One good contact field does not excuse a bad one: a phone that is present must be valid
        // even where the email alone would do.
        QTest::newRow("bad phone beside a good email") << changed(email, [](ContactLocator &l) { l.phone = u"030"_s; })
                                                      << false;
        QTest::newRow("bad reference") << changed(email, [](ContactLocator &l) { l.referenceID = u"person P1"_s; }) << false;
    }
    void contactLocatorsNeedEmailOrPhone()
    {
        QFETCH(ContactLocator, locator);
        QFETCH(bool, valid);
        QCOMPARE(bool(locator.validate()), valid);
    }

    // An unset optional is left out of the JSON altogether. contains() is also true for a key
    // holding null, so writing null for the phone would fail here.
    void absentContactFieldsHaveNoKey()
    {
        const QJsonObject json = contactLocator().toJson();
        QVERIFY(json.contains(u"email"_s));
        QVERIFY(!json.contains(u"phone"_s));
    }

    void identityEdges_data()
    {
        QTest::addColumn<IdentityEdge>("edge");
        QTest::addColumn<bool>("valid");
        const IdentityEdge same = identityEdge();
        // The second base edge changes kind and proof together, because localRecreation is
        // accepted for restoredAs but refused for the fixture's own kind.
        const auto restored = changed(same, [](IdentityEdge &e) {
            e.kind = u"restoredAs"_s;
            e.proof = u"localRecreation"_s;
        });
        QTest::newRow("same object in order") << same << true;
        // A same-object edge has no direction, so its two references must stand in one fixed
        // order. That leaves a single way to write each pair.
        QTest::newRow("same object out of order") << changed(same, [](IdentityEdge &e) { std::swap(e.fromReferenceID, e.toReferenceID); })
                                                  << false;
        // The order goes by code point: 'Z' (0x5A) comes before 'a' (0x61). A case-insensitive or
        // locale-aware comparison would put reminder-a first and refuse this edge.
        QTest::newRow("same object, upper case first")
            << changed(same, [](IdentityEdge &e) {
                   e.fromReferenceID = u"reminder-Z"_s;
                   e.toReferenceID = u"reminder-a"_s;
               })
            << true;
        QTest::newRow("same references") << changed(same, [](IdentityEdge &e) { e.toReferenceID = e.fromReferenceID; }) << false;
        QTest::newRow("contact confirmed by the user") << changed(same, [](IdentityEdge &e) { e.objectType = u"contact"_s; })
                                                      << true;
        // The proof has to suit the object type. exactLocalObject is refused for a contact and
        // accepted for an event in the next row.
        QTest::newRow("contact as exact local object") << changed(same, [](IdentityEdge &e) {
            e.objectType = u"contact"_s;
            e.proof = u"exactLocalObject"_s;
        }) << false;
        QTest::newRow("event as exact local object") << changed(same, [](IdentityEdge &e) {
            e.objectType = u"event"_s;
            e.proof = u"exactLocalObject"_s;
        }) << true;
        QTest::newRow("same object by recreation") << changed(same, [](IdentityEdge &e) { e.proof = u"localRecreation"_s; })
                                                  << false;
        QTest::newRow("unknown object type") << changed(same, [](IdentityEdge &e) { e.objectType = u"note"_s; }) << false;
        // A restored edge leads from one reference to another, so the ordering rule does not apply
        // and the swapped pair stays valid.
        QTest::newRow("restored in either direction")
            << changed(restored, [](IdentityEdge &e) { std::swap(e.fromReferenceID, e.toReferenceID); }) << true;
        QTest::newRow("restored contact") << changed(restored, [](IdentityEdge &e) { e.objectType = u"contact"_s; }) << false;
        QTest::newRow("restored, confirmed") << changed(restored, [](IdentityEdge &e) { e.proof = u"userConfirmed"_s; }) << true;
        QTest::newRow("restored as exact object") << changed(restored, [](IdentityEdge &e) { e.proof = u"exactLocalObject"_s; })
                                                  << false;
        QTest::newRow("other kind") << changed(same, [](IdentityEdge &e) { e.kind = u"mergedInto"_s; }) << false;
        QTest::newRow("operation not a uuid") << changed(same, [](IdentityEdge &e) { e.operationID = u"op-1"_s; }) << false;
    }
    void identityEdges()
    {
        QFETCH(IdentityEdge, edge);
        QFETCH(bool, valid);
        QCOMPARE(bool(edge.validate()), valid);
    }

    void restoreRedirectsTieTheRestoredDocumentToTheArchive()
    {
        QVERIFY(restoreRedirect().validate());
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.archiveID = r.archiveID.toUpper(); }).validate());
        // Both IDs lose their last character so that they still match each other. The refusal then
        // comes from the digest length and not from the comparison of the two.
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) {
            r.archiveID.chop(1);
            r.restoredDocumentID.chop(1);
        }).validate());
        // The same idea one character too long: a 0 is a valid hex digit, so length is again the
        // only thing wrong.
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) {
            r.archiveID += u'0';
            r.restoredDocumentID += u'0';
        }).validate());
        // The restored ID must be "restored-" followed by the digest of this very archive. Another
        // digest fails here, and the right digest without the prefix fails on the next line.
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.restoredDocumentID = u"restored-"_s + digest(2); }).validate());
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.restoredDocumentID = digest(1); }).validate());
        // A document cannot be restored as itself, so the original and the restored ID must
        // differ.
        QVERIFY(!changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.originalDocumentID = r.restoredDocumentID; }).validate());
        QVERIFY(!restoreRedirect(u"D 1"_s).validate());
    }

    void documentHintsNameTheirNote()
    {
        QVERIFY(documentHint().validate());
        QVERIFY(changed(documentHint(), [](DocumentHint &h) { h.kind = u"transcript"_s; }).validate());
        QVERIFY(!changed(documentHint(), [](DocumentHint &h) { h.kind = u"Note"_s; }).validate());
        // The reference is "note-" plus the document ID. Changing one without the other breaks the
        // pair.
        QVERIFY(!changed(documentHint(), [](DocumentHint &h) { h.referenceID = u"note-D2"_s; }).validate());
        // Here both fields change and still agree, so the refusal is due to the dot inside the
        // identifier.
        QVERIFY(!changed(documentHint(), [](DocumentHint &h) { h.documentID = u"D.1"_s; h.referenceID = u"note-D.1"_s; }).validate());
    }
};

// A Q_OBJECT class inside a .cpp file needs moc's output included in that same file, after the
// class is complete. Hence the .moc line stays at the very end.
TALVOR_TEST_MAIN(ExtensionRecordsTest)
#include "tst_extensionrecords.moc"
