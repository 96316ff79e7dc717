/*
 * Runs the contact store and the khard command line on one directory of vCard files and checks
 * that each reads what the other wrote. Before a test, init() makes a fresh temporary directory,
 * lets a store create the address book in it and writes a khard configuration that points there. A
 * test then puts a card in place through a fixture, a save request or `khard new`, opens a store
 * to read or edit it, and compares khard's listing or rendering with the expected values. Files
 * under m_dir are the only link between the two sides, so a fixture must be on disk before the
 * store that should see it is opened.
 */
#include "core/async/BlockingWait.h"
#include "core/DurableFile.h"
#include "platform/contactstore/ContactCardFields.h"
#include "platform/contactstore/ContactLabel.h"
#include "platform/contactstore/ContactStore.h"
#include "platform/contactstore/VCardReader.h"
#include "tests/platform/contactstore/ContactFixtures.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// What khard lists of one kind: "value<TAB>name<TAB>label" per line, by value.
QMap<QString, QString> labelsByValue(const QByteArray &listing)
{
    // Lines without exactly three fields are dropped, which covers the empty piece after the last
    // line break. The value is the map key, so a number listed twice keeps only its last label.
    QMap<QString, QString> labels;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            labels.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[2]));
    }
    return labels;
}

// Returns the label of the first entry with this value. A missing value ends the run instead of
// giving an empty optional, so an empty result can only come from the entry itself.
std::optional<QString> labelOf(const QList<ContactLabeledValue> &values, const QString &value)
{
    for (const ContactLabeledValue &entry : values) {
        if (entry.value == value)
            return entry.label;
    }
    qFatal("%s is not among the values", qPrintable(value));
}

} // namespace

// The address book as khard (whose cards python vobject reads and writes) has it: what the store
// writes, khard reads with its labels and photo, and what khard writes, the store reads.
class KhardTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init() before each test; destroying the old QTemporaryDir removes its files, so
    // no card carries over. The path helpers below dereference it and are valid only after init()
    // has run.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->path() + u"/contacts"_s; }
    // Has to match the directory where the store keeps its default container: fixtures are written
    // here directly, and the khard configuration names the same path.
    QString book() const { return root() + u"/local/default"_s; }
    QString config() const { return m_dir->path() + u"/khard.conf"_s; }

    // Builds a new store over the same root on each call. The authorizer grants access at once and
    // waitForTask blocks until the request is done, so callers get a store that is ready to use.
    // Failure goes through qFatal because the QTest check macros return without a value and cannot
    // be used in a function that returns one.
    std::unique_ptr<ContactStore> openStore()
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> {
            co_return ContactAuthorizationStatus::FullAccess;
        };
        auto store = std::make_unique<ContactStore>(options);
        if (!waitForTask(store->requestAccess()))
            qFatal("access was not granted");
        return store;
    }

    QByteArray khard(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        process.start(u"khard"_s, QStringList{u"-c"_s, config()} + arguments);
        // start() does not wait for the process; QProcess buffers this input until it can be
        // delivered. Closing the channel afterwards gives khard an end of input, so a command that
        // reads stdin does not wait for more.
        process.write(input);
        process.closeWriteChannel();
        // Also false when the program could not be started. The limit is 60 seconds.
        if (!process.waitForFinished(60'000))
            qFatal("khard did not finish");
        const QByteArray output = process.readAllStandardOutput();
        if (process.exitCode() != 0)
            qFatal("khard failed: %s", process.readAllStandardError().constData());
        return output;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the tests of the class.
        if (QStandardPaths::findExecutable(u"khard"_s).isEmpty())
            QSKIP("khard is not installed");
    }

    void init()
    {
        // The store opened next is dropped at once; only the directories it made are needed, since
        // the configuration below points khard at them.
        m_dir = std::make_unique<QTemporaryDir>();
        // The first start makes the address book.
        openStore();
        // The section name "talvor" is what `khard new -a` refers to later. /bin/false as editor
        // exits at once with a failure, so a command that tries to open one cannot hang the test.
        const QStringList lines{
            u"[addressbooks]"_s,  u"[[talvor]]"_s, u"path = %1"_s.arg(book()), u"[general]"_s,
            u"editor = /bin/false"_s, u"merge_editor = /bin/false"_s,
        };
        if (!writeFileDurably(config(), lines.join(u'\n').toUtf8()))
            qFatal("cannot write the khard configuration");
    }

    void readsTheLabelsAndPhotoTheStoreWrites()
    {
        // A book of vCard 4 cards, where a data: URI photo would reach khard cut at its comma.
        if (!writeFileDurably(book() + u"/foreign-v4.vcf"_s, test::contactFixture(u"foreign-v4.vcf"_s)))
            QFAIL("cannot write the fixture");
        const auto store = openStore();
        Contact zoe;
        zoe.givenName = u"Zoë"_s;
        zoe.familyName = u"Weiß"_s;
        // Covers predefined labels as well as a free one, "Boat".
        zoe.phoneNumbers = {{{}, ContactLabel::mobile, u"+49 151 5550 1"_s}, {{}, ContactLabel::main, u"+49 30 5550 2"_s},
                            {{}, ContactLabel::other, u"+49 30 5550 3"_s}, {{}, ContactLabel::iPhone, u"+49 151 5550 4"_s},
                            {{}, u"Boat"_s, u"+49 40 5550 5"_s}};
        zoe.emailAddresses = {{{}, ContactLabel::work, u"zoe@work.example"_s}, {{}, ContactLabel::other, u"zoe@other.example"_s},
                              {{}, ContactLabel::school, u"zoe@school.example"_s}};
        // The eight signature bytes plus 2000 filler bytes make 2008, or 2680 characters in
        // base64, so the photo is far longer than one vCard line.
        zoe.imageData = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, '\x07');
        ContactSaveRequest request;
        const QString identifier = request.addContact(zoe, store->defaultContainerIdentifier());
        QVERIFY(store->execute(request));

        // The search term keeps the fixture's card, which shares the book, out of the listing.
        const QMap<QString, QString> phones = labelsByValue(khard({u"phone"_s, u"--parsable"_s, u"weiß"_s}));
        // mobile comes back as khard's "cell", the others under a readable name. Comparing whole
        // maps also catches an extra or missing number.
        const QMap<QString, QString> expectedPhones{{u"+49 151 5550 1"_s, u"cell"_s}, {u"+49 30 5550 2"_s, u"Main"_s},
                                                    {u"+49 30 5550 3"_s, u"Other"_s}, {u"+49 151 5550 4"_s, u"iPhone"_s},
                                                    {u"+49 40 5550 5"_s, u"Boat"_s}};
        QCOMPARE(phones, expectedPhones);
        const QMap<QString, QString> emails = labelsByValue(khard({u"email"_s, u"--parsable"_s, u"weiß"_s}));
        const QMap<QString, QString> expectedEmails{{u"zoe@work.example"_s, u"work"_s},
                                                    {u"zoe@other.example"_s, u"Other"_s},
                                                    {u"zoe@school.example"_s, u"School"_s}};
        QCOMPARE(emails, expectedEmails);

        // khard's own rendering of the card, through vobject, still holds the whole photo.
        const QString uid = identifier.mid(store->defaultContainerIdentifier().size() + 1);
        // The query must select a single card, because readVCard refuses input with two. The UID
        // is the contact identifier without the container identifier and the one character that
        // follows it.
        const auto rendered = readVCard(khard({u"show"_s, u"--format"_s, u"vcard"_s, u"uid:"_s + uid}));
        QVERIFY(rendered);
        // An index into the card's properties, negative when there is no inline photo, so it is
        // checked before use.
        const qsizetype photo = ContactCardFields::inlinePhoto(*rendered);
        QVERIFY(photo >= 0);
        QCOMPARE(ContactCardFields::photoData(rendered->properties[photo]), zoe.imageData);
    }

    void readsAPhoneExportTheStoreSaved()
    {
        if (!writeFileDurably(book() + u"/phone-v21.vcf"_s, test::contactFixture(u"phone-v21.vcf"_s)))
            QFAIL("cannot write the fixture");
        const auto store = openStore();
        // The directory is new for this test, so the fixture's card is the only one and first() is
        // that contact.
        Contact ivan = store->contacts().first();
        ivan.phoneNumbers.append({{}, ContactLabel::main, u"+7 495 555-01-05"_s});
        ContactSaveRequest edit;
        edit.updateContact(ivan);
        QVERIFY(store->execute(edit));

        const QMap<QString, QString> phones = labelsByValue(khard({u"phone"_s, u"--parsable"_s}));
        // The three numbers from the export keep their several types, which khard joins with
        // commas; only the appended one carries a label set through the store.
        const QMap<QString, QString> expected{{u"+7 912 555-01-02"_s, u"CELL, pref"_s}, {u"+7 495 555-01-03"_s, u"HOME, VOICE"_s},
                                              {u"+7 495 555-01-04"_s, u"WORK, FAX"_s}, {u"+7 495 555-01-05"_s, u"Main"_s}};
        QCOMPARE(phones, expected);
        const QByteArray shown = khard({u"show"_s, u"--format"_s, u"yaml"_s});
        QVERIFY2(shown.contains("First name: Иван") && shown.contains("Last name: Петров"), shown.constData());
        QVERIFY2(shown.contains("Рога и копыта") && shown.contains("Title: Главный инженер"), shown.constData());
        const auto rendered = readVCard(khard({u"show"_s, u"--format"_s, u"vcard"_s}));
        QVERIFY(rendered);
        const qsizetype photo = ContactCardFields::inlinePhoto(*rendered);
        QVERIFY(photo >= 0);
        // ivan.imageData was read before the edit, so the photo has to survive both the store's
        // rewrite and khard's rendering.
        QCOMPARE(ContactCardFields::photoData(rendered->properties[photo]), ivan.imageData);
    }

    void readsAndEditsTheCardsKhardWrites_data()
    {
        // init() runs for each row, so the two versions never share an address book.
        QTest::addColumn<QString>("version");
        QTest::newRow("vCard 3") << u"3.0"_s;
        QTest::newRow("vCard 4") << u"4.0"_s;
    }
    void readsAndEditsTheCardsKhardWrites()
    {
        QFETCH(QString, version);
        const QByteArray yaml = "First name: Inês\n"
                                "Last name: Duarte\n"
                                "Phone:\n"
                                "    cell: +351 912 555 010\n"
                                "    Main: +351 21 555 0100\n"
                                "    Other: +351 21 555 0199\n"
                                "Email:\n"
                                "    work: ines@duarte.example\n"
                                "    Other: ines@home.example\n";
        const QString input = m_dir->path() + u"/new.yaml"_s;
        QVERIFY(writeFileDurably(input, yaml));
        // `-i` supplies the card from a file, so no editor is needed. This must finish before the
        // store below is opened.
        khard({u"new"_s, u"-a"_s, u"talvor"_s, u"-i"_s, input, u"--vcard-version"_s, version});

        const auto store = openStore();
        QCOMPARE(store->contacts().size(), 1);
        Contact ines = store->contacts().first();
        QCOMPARE(ines.givenName, u"Inês"_s);
        QCOMPARE(labelOf(ines.phoneNumbers, u"+351 912 555 010"_s), ContactLabel::mobile);
        QCOMPARE(labelOf(ines.phoneNumbers, u"+351 21 555 0100"_s), ContactLabel::main);
        QCOMPARE(labelOf(ines.phoneNumbers, u"+351 21 555 0199"_s), ContactLabel::other);
        QCOMPARE(labelOf(ines.emailAddresses, u"ines@duarte.example"_s), ContactLabel::work);
        QCOMPARE(labelOf(ines.emailAddresses, u"ines@home.example"_s), ContactLabel::other);

        // An edit in the store keeps the card's version and what khard reads of it.
        ines.jobTitle = u"Architect"_s;
        // A second number labelled main, to show that two entries may share a label.
        ines.phoneNumbers.append({{}, ContactLabel::main, u"+351 22 555 0300"_s});
        ContactSaveRequest edit;
        edit.updateContact(ines);
        QVERIFY(store->execute(edit));
        // The update has to rewrite khard's own file; a second .vcf here would mean the contact
        // was duplicated.
        const QStringList files = QDir(book()).entryList({u"*.vcf"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const auto written = readWholeFile(book() + u'/' + files.first());
        // The line breaks on both sides pin the whole property line, for example
        // "\nVERSION:3.0\r\n", so a longer version string does not match.
        QVERIFY(written && written->contains("\nVERSION:" + version.toUtf8() + "\r\n"));
        const QMap<QString, QString> phones = labelsByValue(khard({u"phone"_s, u"--parsable"_s}));
        const QMap<QString, QString> expected{{u"+351 912 555 010"_s, u"cell"_s}, {u"+351 21 555 0100"_s, u"Main"_s},
                                              {u"+351 21 555 0199"_s, u"Other"_s}, {u"+351 22 555 0300"_s, u"Main"_s}};
        QCOMPARE(phones, expected);
        QVERIFY(khard({u"show"_s, u"--format"_s, u"yaml"_s}).contains("Title: Architect"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included below, after the
// definition.
TALVOR_TEST_MAIN(KhardTest)
#include "tst_khard.moc"
