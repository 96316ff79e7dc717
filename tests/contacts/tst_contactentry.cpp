/*
 * Checks, table row by table row, how a contact turns into a list entry and which initials and
 * subtitle such an entry derives from its fields. Each _data function declares columns that the
 * test function of the same name fetches by name, so names and types have to agree on both sides.
 * Only the first test builds its entry through ContactEntry::of; the others fill a bare entry by
 * hand and need no store.
 */
#include "contacts/ContactEntry.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class ContactEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesAndSkips_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow("given and family") << u"Ana"_s << u"Kowalski"_s << u"Studio"_s << QStringList() << u"Ana Kowalski"_s << true;
        QTest::newRow("family only") << u""_s << u"Kowalski"_s << u""_s << QStringList() << u"Kowalski"_s << true;
        QTest::newRow("organisation") << u""_s << u""_s << u"Northwind"_s << QStringList() << u"Northwind"_s << true;
        // An address alone is enough to be listed, but it does not become the name, so code that
        // shows entries has to cope with an empty name.
        QTest::newRow("e-mail only") << u""_s << u""_s << u""_s << QStringList{u"a@b.c"_s} << u""_s << true;
        QTest::newRow("nothing") << u""_s << u""_s << u""_s << QStringList() << u""_s << false;
        // A given name of one space is not an empty string, yet it counts as no name and the
        // contact is left out.
        QTest::newRow("spaces are no name") << u" "_s << u""_s << u""_s << QStringList() << u""_s << false;
    }

    void namesAndSkips()
    {
        QFETCH(QString, given);
        QFETCH(QString, family);
        QFETCH(QString, organization);
        QFETCH(QStringList, emails);
        QFETCH(QString, name);
        QFETCH(bool, listed);
        Contact contact;
        contact.identifier = u"book/uid"_s;
        contact.givenName = given;
        contact.familyName = family;
        contact.organizationName = organization;
        for (const QString &email : emails)
            contact.emailAddresses.append({u"e"_s, std::nullopt, email});
        const std::optional<ContactEntry> entry = ContactEntry::of(contact);
        // This comes first because the name may only be read when there is an entry.
        QCOMPARE(entry.has_value(), listed);
        if (entry)
            QCOMPARE(entry->name, name);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << u"ana kowalski"_s << u"AK"_s;
        // The first two words count, not the first and the last: M and D, not M and C.
        QTest::newRow("three words") << u"Maria de la Cruz"_s << u"MD"_s;
        QTest::newRow("one word") << u"plato"_s << u"P"_s;
        QTest::newRow("extra spaces") << u"  ben   okafor "_s << u"BO"_s;
        QTest::newRow("no word") << u""_s << u"•"_s;
        // The first letter is two code units, e and U+0301. Taking one unit per word would give
        // "EZ" and lose the accent.
        QTest::newRow("combining mark stays with its letter") << u"e\u0301mile zola"_s << u"E\u0301Z"_s;
        QTest::newRow("Cyrillic") << u"ольга петрова"_s << u"ОП"_s;
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        ContactEntry entry;
        entry.name = name;
        QCOMPARE(entry.initials(), initials);
    }

    void subtitle_data()
    {
        QTest::addColumn<std::optional<QString>>("jobTitle");
        QTest::addColumn<std::optional<QString>>("organization");
        QTest::addColumn<QString>("subtitle");
        // Qt Test checks each value against its column type, so the empty case needs a typed
        // optional, not a plain std::nullopt.
        const std::optional<QString> none;
        QTest::newRow("job title") << std::optional(u"Designer"_s) << std::optional(u"Studio"_s) << u"Designer"_s;
        QTest::newRow("empty job title") << std::optional(u""_s) << std::optional(u"Studio"_s) << u"Studio"_s;
        QTest::newRow("first e-mail") << none << std::optional(u""_s) << u"first@example.org"_s;
    }

    void subtitle()
    {
        QFETCH(std::optional<QString>, jobTitle);
        QFETCH(std::optional<QString>, organization);
        QFETCH(QString, subtitle);
        ContactEntry entry;
        entry.jobTitle = jobTitle;
        entry.organization = organization;
        entry.emails = {u"first@example.org"_s, u"second@example.org"_s};
        entry.phones = {u"+1 555"_s};
        QCOMPARE(entry.subtitle(), subtitle);
        entry.emails.clear();
        // Only the "first e-mail" row gets here. With the addresses cleared its subtitle falls
        // back to the phone number, and without that to an empty string.
        if (!jobTitle && organization == u""_s) {
            QCOMPARE(entry.subtitle(), u"+1 555"_s);
            entry.phones.clear();
            QCOMPARE(entry.subtitle(), QString());
        }
    }
};

TALVOR_TEST_MAIN(ContactEntryTest)
#include "tst_contactentry.moc"
