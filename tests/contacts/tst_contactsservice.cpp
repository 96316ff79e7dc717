/*
 * Tests ContactsService against card files in a temporary folder: loading and the access question,
 * searching, thumbnails, creating, saving over changes made elsewhere, and following such changes.
 * init() gives each run a new folder, writePeople() fills it with five cards, and options() points
 * every service of a test at the same tree and the same access file. A second service in one test
 * therefore plays the part of a later run of the program. The counter m_asked shows how often the
 * access question was put, across all services of that test.
 */
#include "contacts/ContactsService.h"
#include "core/async/BlockingWait.h"
#include "platform/contactstore/ContactLabel.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Status = ContactAuthorizationStatus;
using Code = ContactStoreError::Code;


namespace {

QByteArray png(int side, QColor color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Empty names stay in the list, so a contact known only by its address shows up as an empty
// string.
QStringList names(const QList<ContactEntry> &entries)
{
    QStringList names;
    for (const ContactEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// Every file under the folder, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are included, so a leftover dot file would also show up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order. Without sorting, two listings of an unchanged folder could
    // compare as different.
    files.sort();
    return files;
}

// A missing file and an empty one both give empty bytes, so callers that care about the difference
// check for the file separately.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ContactsServiceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Incremented by the authorizers made in this class and set back to 0 by init().
    int m_asked = 0;

    QString root() const { return m_dir->path() + u"/contacts"_s; }

    // Without an answer no authorizer is set, which stands for a system where the question cannot
    // be put. The default answer grants access.
    ContactStoreOptions options(std::optional<Status> answer = Status::FullAccess)
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        options.coalescingMilliseconds = 20;
        if (answer) {
            // The answer is copied into the closure, as the parameter is gone by the time the
            // service asks. Capturing this ties the options to the test object, which holds the
            // counter.
            options.authorizer = [this, status = *answer]() -> QCoro::Task<Status> {
                ++m_asked;
                co_return status;
            };
        }
        return options;
    }

    FixtureBook book() const { return FixtureBook(root(), u"local"_s, u"default"_s); }

    // Cards in file name order: Ana (photo), an organisation, an e-mail only, an empty card.
    void writePeople()
    {
        // Four of these five are listed: d-empty has nothing but a phone number, which is not
        // enough. Ana, Northwind and Ben have "555" in a number, and the search tests count on
        // that.
        const FixtureBook people = book();
        people.add({u"a-ana"_s, u"Ana"_s, u"Kowalski"_s, {u"Ana.K@Example.org"_s, u"ana@home.example"_s},
                    {u"+48 22 555 0101"_s}, u"Kowalski Studio"_s, u"Designer"_s, png(300, Qt::red), {}});
        people.add({u"b-org"_s, {}, {}, {}, {u"+1 800 555 0199"_s}, u"Northwind Traders"_s, {}, {}, {}});
        people.add({u"c-mail"_s, {}, {}, {u"solo@example.net"_s}, {}, {}, {}, {}, {}});
        people.add({u"d-empty"_s, {}, {}, {}, {u"+49 30 555 0000"_s}, {}, {}, {}, {}});
        people.add({u"e-ben"_s, u"Ben"_s, u"Okafor Jr"_s, {}, {u"030 555 12"_s}, {}, {}, {}, {}});
    }

    std::unique_ptr<ContactsService> loadedService()
    {
        auto service = std::make_unique<ContactsService>(options());
        waitForTask(service->load());
        return service;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each table row too, so no row sees the cards or the stored
        // access answer of the one before.
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        m_asked = 0;
    }

    void loadsEveryContactWithANameOrAnEmail()
    {
        writePeople();
        ContactsService service(options());
        QVERIFY(!service.loaded());
        QVERIFY(service.contacts().isEmpty());
        // Before the load even a card that exists on disk is not found.
        QVERIFY(!service.entry(book().contactID(u"a-ana"_s)));
        QSignalSpy contactsChanged(&service, &ContactsService::contactsChanged);

        waitForTask(service.load());
        QVERIFY(service.loaded());
        QVERIFY(service.authorized());
        // One signal stands for the whole load, not one for each contact.
        QCOMPARE(contactsChanged.size(), 1);
        // The order follows the file names, not the alphabet of the shown names. The empty string
        // is c-mail, which has only an address.
        QCOMPARE(names(service.contacts()),
                 (QStringList{u"Ana Kowalski"_s, u"Northwind Traders"_s, u""_s, u"Ben Okafor Jr"_s}));

        const std::optional<ContactEntry> ana = service.entry(book().contactID(u"a-ana"_s));
        QVERIFY(ana);
        QCOMPARE(ana->emails, (QStringList{u"Ana.K@Example.org"_s, u"ana@home.example"_s}));
        QCOMPARE(ana->phones, QStringList{u"+48 22 555 0101"_s});
        QCOMPARE(ana->organization, u"Kowalski Studio"_s);
        QCOMPARE(ana->jobTitle, u"Designer"_s);
        QVERIFY(!ana->thumbnailImageData.isEmpty());
        QCOMPARE(service.entry(book().contactID(u"c-mail"_s))->emails, QStringList{u"solo@example.net"_s});
        // The card is on disk, but having neither a name nor an address it gets no entry.
        QVERIFY(!service.entry(book().contactID(u"d-empty"_s)));

        // Loaded once: a second load asks nothing and reads nothing.
        waitForTask(service.load());
        QCOMPARE(m_asked, 1);
        QCOMPARE(contactsChanged.size(), 1);
    }

    void answersOfTheAccessQuestion_data()
    {
        QTest::addColumn<std::optional<Status>>("answer");
        QTest::addColumn<bool>("authorized");
        QTest::newRow("allowed") << std::optional(Status::FullAccess) << true;
        QTest::newRow("denied") << std::optional(Status::Denied) << false;
        QTest::newRow("restricted") << std::optional(Status::Restricted) << false;
        QTest::newRow("no dialog") << std::optional<Status>() << false;
    }

    void answersOfTheAccessQuestion()
    {
        QFETCH(std::optional<Status>, answer);
        QFETCH(bool, authorized);
        writePeople();
        ContactsService service(options(answer));
        QSignalSpy loadedChanged(&service, &ContactsService::loadedChanged);

        // Loads asked for together share one question and one read.
        QCoro::Task<> first = service.load();
        QCoro::Task<> second = service.load();
        waitForTask(first);
        waitForTask(second);
        // The service counts as loaded after a refusal too. loaded() says that the attempt is
        // over, authorized() says whether it could read.
        QVERIFY(service.loaded());
        QCOMPARE(loadedChanged.size(), 1);
        QCOMPARE(service.authorized(), authorized);
        // Without an authorizer there is nobody to ask, so the counter stays at 0 in that row.
        QCOMPARE(m_asked, answer ? 1 : 0);
        QCOMPARE(service.contacts().size(), authorized ? 4 : 0);
        QCOMPARE(service.search(u"ana"_s, 5).size(), authorized ? 1 : 0);

        // A later run keeps a given answer and asks no more; a load that must not ask reads
        // only after access was given.
        ContactsService quiet(options(Status::FullAccess));
        waitForTask(quiet.load(ContactsService::AccessQuestion::OnlyWhenGranted));
        QCOMPARE(quiet.loaded(), authorized);
        QCOMPARE(quiet.contacts().size(), authorized ? 4 : 0);
        ContactsService later(options(Status::FullAccess));
        waitForTask(later.load());
        // The count is 1 in every row, for two reasons. With a given answer the question was put
        // by the first service and not again. In the "no dialog" row nothing was kept, so this
        // last service is the first to ask.
        QCOMPARE(m_asked, 1);
        // A kept answer wins over the new authorizer: a denial stays a denial although this one
        // would grant. Only the "no dialog" row takes the new answer.
        QCOMPARE(later.authorized(), answer ? authorized : true);
    }

    void asksAgainOnlyWhenTheUserAsks_data()
    {
        QTest::addColumn<std::optional<Status>>("first");
        QTest::addColumn<std::optional<Status>>("second");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("authorized");
        // The count includes the first load: 2 means the second request put the question again, 1
        // means it did not.
        QTest::newRow("refused, then allowed") << std::optional(Status::Denied) << std::optional(Status::FullAccess) << 2
                                               << true;
        QTest::newRow("refused twice") << std::optional(Status::Denied) << std::optional(Status::Denied) << 2 << false;
        // Restricted is treated as final, unlike Denied, so the waiting FullAccess answer is never
        // fetched.
        QTest::newRow("restricted is not asked again")
            << std::optional(Status::Restricted) << std::optional(Status::FullAccess) << 1 << false;
        QTest::newRow("allowed: nothing to ask") << std::optional(Status::FullAccess) << std::optional(Status::Denied)
                                                 << 1 << true;
    }

    void asksAgainOnlyWhenTheUserAsks()
    {
        QFETCH(std::optional<Status>, first);
        QFETCH(std::optional<Status>, second);
        QFETCH(int, asked);
        QFETCH(bool, authorized);
        writePeople();
        // The authorizer holds a reference to this variable, so one service can be given a new
        // answer later. It is declared before the service and so outlives it.
        Status answer = *first;
        ContactStoreOptions asking = options(std::nullopt);
        asking.authorizer = [this, &answer]() -> QCoro::Task<Status> {
            ++m_asked;
            co_return answer;
        };
        ContactsService service(asking);
        waitForTask(service.load());
        answer = *second;
        // An ordinary load asks no more.
        waitForTask(service.load());
        QCOMPARE(m_asked, 1);

        QSignalSpy loadedChanged(&service, &ContactsService::loadedChanged);
        waitForTask(service.load(ContactsService::AccessQuestion::AskAgainWhenRefused));
        QCOMPARE(m_asked, asked);
        QVERIFY(service.loaded());
        // The first load already set the loaded state, even when it was refused. Asking again may
        // change authorized() and the contacts, but not that state.
        QCOMPARE(loadedChanged.size(), 0);
        QCOMPARE(service.authorized(), authorized);
        QCOMPARE(service.contacts().size(), authorized ? 4 : 0);

        // The answer is kept for the next run.
        ContactsService later(options(std::nullopt));
        waitForTask(later.load(ContactsService::AccessQuestion::OnlyWhenGranted));
        QCOMPARE(later.authorized(), authorized);
    }

    void searchesNamesAddressesAndNumbers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("found");
        const QString ana = u"Ana Kowalski"_s;
        const QString ben = u"Ben Okafor Jr"_s;
        const QString northwind = u"Northwind Traders"_s;
        QTest::newRow("name, any case") << u"KOWAL"_s << 10 << QStringList{ana};
        QTest::newRow("organisation name") << u"wind"_s << 10 << QStringList{northwind};
        QTest::newRow("second address") << u"home.exam"_s << 10 << QStringList{ana};
        // The match is found through the address; the empty string is the name of that contact.
        QTest::newRow("address of a contact without name") << u"solo@"_s << 10 << QStringList{u""_s};
        QTest::newRow("phone as stored") << u"555 0199"_s << 10 << QStringList{northwind};
        QTest::newRow("trimmed of spaces and tabs") << u" \tben\t "_s << 10 << QStringList{ben};
        // A query needs at least two characters, so "a" finds nobody although it occurs in several
        // names.
        QTest::newRow("one character") << u"a"_s << 10 << QStringList{};
        // The length is taken after trimming: five characters are typed, one is left.
        QTest::newRow("one character after trimming") << u"  b  "_s << 10 << QStringList{};
        // Two code units, but one character to the reader, so it is too short as well.
        QTest::newRow("one character with a combining mark") << u"e\u0301"_s << 10 << QStringList{};
        // Matches come in list order, and c-mail is missing because it has no number.
        QTest::newRow("list order") << u"555"_s << 10 << QStringList{ana, northwind, ben};
        // The limit cuts the same list after its second match, so Ben is the one left out.
        QTest::newRow("limit") << u"555"_s << 2 << QStringList{ana, northwind};
        // A limit of 0 returns nothing; it does not mean unlimited.
        QTest::newRow("no limit") << u"555"_s << 0 << QStringList{};
        // Ana's organisation is Kowalski Studio, but an organisation is searched only where it
        // serves as the name, as it does for Northwind.
        QTest::newRow("organisation of a named contact is not searched") << u"studio"_s << 10 << QStringList{};
        // Only the ends are trimmed: "a k" matches across the gap in "Ana Kowalski".
        QTest::newRow("inner space kept") << u"a k"_s << 10 << QStringList{ana};
        // "ski" and "kowal" both occur in Kowalski, but not in this sequence. Finding the pieces
        // of a query is not enough; the whole text has to be there.
        QTest::newRow("pairs of a name in another order") << u"skikowal"_s << 10 << QStringList{};
        // "kow" belongs to Kowalski and "afor" to Okafor, so no single contact holds the full
        // text.
        QTest::newRow("a name's pairs across two contacts") << u"kowafor"_s << 10 << QStringList{};
    }

    void searchesNamesAddressesAndNumbers()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(QStringList, found);
        writePeople();
        const auto service = loadedService();
        QCOMPARE(names(service->search(query, limit)), found);
    }

    void identifiersAreOnlyKeys_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("parent folder") << u"../"_s;
        QTest::newRow("root") << u"/"_s;
        // A string of length one that holds the NUL character, which is not the same as an empty
        // string.
        QTest::newRow("NUL") << QString(QChar(u'\0'));
        QTest::newRow("NUL after a real one") << book().contactID(u"a-ana"_s) + QChar(u'\0');
        QTest::newRow("climbing out of a book") << book().identifier() + u"/../../../access.json"_s;
        QTest::newRow("absolute path") << root() + u"/local/default/a-ana.vcf"_s;
        QTest::newRow("file name form") << book().identifier() + u"#a-ana.vcf/../e-ben.vcf"_s;
    }

    // An identifier is looked up among the loaded contacts and never read as a path. Each row
    // therefore has to miss in every method that takes one, and a save under it must write
    // nothing.
    void identifiersAreOnlyKeys()
    {
        QFETCH(QString, identifier);
        writePeople();
        auto service = loadedService();
        // Taken after the load, so that anything loading itself leaves in the folder does not
        // count as a change.
        const QStringList before = filesUnder(m_dir->path());

        QVERIFY(!service->entry(identifier));
        QVERIFY(!service->image(identifier));
        QVERIFY(!waitForTask(service->readContact(identifier)));
        Contact edited;
        edited.identifier = identifier;
        edited.givenName = u"Mallory"_s;
        // The revision is the edited contact's own, so a missing revision cannot be the cause of
        // the refusal. What is left is that no such contact exists, which the code Deleted
        // reports.
        const auto saved = waitForTask(service->saveContact(edited, ContactsService::contactRevision(edited)));
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ContactEditError::Code::Deleted);
        // The lists hold names and not contents, so this shows that no file was added or removed.
        QCOMPARE(filesUnder(m_dir->path()), before);
    }

    void makesThumbnailsOnceFromPhotos()
    {
        writePeople();
        // A photo that no image format can decode; the card itself is still loaded and listed.
        book().add({u"f-bad"_s, u"Bad"_s, u"Photo"_s, {}, {}, {}, {}, "not an image at all", {}});
        const auto service = loadedService();
        const QString ana = book().contactID(u"a-ana"_s);

        const std::optional<QImage> image = service->image(ana);
        QVERIFY(image);
        // The photo is 300 pixels wide and high, the thumbnail has the fixed size of the service.
        QCOMPARE(image->size(), QSize(ContactsService::thumbnailSide, ContactsService::thumbnailSide));
        QCOMPARE(image->pixelColor(10, 10), QColor(Qt::red));
        // Equal cache keys mean that both calls return the same image data, so the photo was not
        // decoded a second time.
        QCOMPARE(service->image(ana)->cacheKey(), image->cacheKey());
        QVERIFY(!service->image(book().contactID(u"e-ben"_s)));
        // Asked twice, because a photo that failed once has to give the same empty result again.
        QVERIFY(!service->image(book().contactID(u"f-bad"_s)));
        QVERIFY(!service->image(book().contactID(u"f-bad"_s)));
    }

    void createsContactsInTheDefaultWritableBook()
    {
        // A read-only book of a synced account stands before the writable one.
        const FixtureBook shared(root(), u"alpha"_s, u"shared"_s, true, u"carddav"_s);
        shared.add({u"s1"_s, u"Shared"_s, u"Person"_s, {}, {}, {}, {}, {}, {}});
        // Constructing the fixture is enough to create the book on disk. It gets no cards, so the
        // single .vcf file counted below must be the created contact.
        const FixtureBook mine(root(), u"beta"_s, u"mine"_s, false, u"carddav"_s);
        const auto service = loadedService();
        // Set up after the load, so the signal of the load is not counted.
        QSignalSpy contactsChanged(service.get(), &ContactsService::contactsChanged);

        // The outer spaces are dropped and the name is split at its first gap: "Maria" becomes the
        // given name and all the rest, "de la Cruz", the family name.
        const auto created = waitForTask(
            service->createContact(u"  Maria de la Cruz "_s, u"+34 600 555 111"_s, u"maria@example.es"_s));
        QVERIFY(created);
        QCOMPARE(contactsChanged.size(), 1);
        const std::optional<ContactEntry> entry = service->entry(*created);
        QVERIFY(entry);
        QCOMPARE(entry->name, u"Maria de la Cruz"_s);
        const std::optional<Contact> stored = waitForTask(service->readContact(*created));
        QVERIFY(stored);
        QCOMPARE(stored->containerIdentifier, mine.identifier());
        QCOMPARE(stored->givenName, u"Maria"_s);
        QCOMPARE(stored->familyName, u"de la Cruz"_s);
        QCOMPARE(stored->emailAddresses.size(), 1);
        // The caller passes no labels; the service files the address under work and the number
        // under mobile.
        QCOMPARE(stored->emailAddresses.first().label, ContactLabel::work);
        QCOMPARE(stored->phoneNumbers.size(), 1);
        QCOMPARE(stored->phoneNumbers.first().label, ContactLabel::mobile);
        QCOMPARE(QDir(mine.path()).entryList({u"*.vcf"_s}, QDir::Files).size(), 1);
        // The read-only book still holds just the card written at the start.
        QCOMPARE(QDir(shared.path()).entryList({u"*.vcf"_s}, QDir::Files).size(), 1);

        // One word is the given name; empty phone and e-mail are left out.
        const auto single = waitForTask(service->createContact(u"Plato"_s, u""_s, std::nullopt));
        QVERIFY(single);
        const std::optional<Contact> plato = waitForTask(service->readContact(*single));
        QCOMPARE(plato->givenName, u"Plato"_s);
        QCOMPARE(plato->familyName, QString());
        QVERIFY(plato->emailAddresses.isEmpty());
        QVERIFY(plato->phoneNumbers.isEmpty());
    }

    void reportsWhyNoContactWasCreated_data()
    {
        QTest::addColumn<bool>("onlyReadOnlyBooks");
        QTest::addColumn<std::optional<Status>>("answer");
        QTest::addColumn<Code>("code");
        QTest::newRow("only read-only books") << true << std::optional(Status::FullAccess) << Code::NoWritableContainer;
        QTest::newRow("access denied") << false << std::optional(Status::Denied) << Code::AccessDenied;
    }

    void reportsWhyNoContactWasCreated()
    {
        QFETCH(bool, onlyReadOnlyBooks);
        QFETCH(std::optional<Status>, answer);
        QFETCH(Code, code);
        // The book is wanted only for what its constructor writes to disk, so the object itself is
        // not kept. The other row has no book at all.
        if (onlyReadOnlyBooks)
            FixtureBook(root(), u"alpha"_s, u"shared"_s, true, u"carddav"_s);
        // Nobody calls load() first. createContact() has to get the access answer by itself, or
        // the second row could not report AccessDenied.
        ContactsService service(options(answer));
        const QStringList before = filesUnder(root());

        const auto created = waitForTask(service.createContact(u"Nobody Here"_s, std::nullopt, std::nullopt));
        QVERIFY(!created);
        QCOMPARE(created.error().code, code);
        QVERIFY(!created.error().description().isEmpty());
        QVERIFY(service.contacts().isEmpty());
        if (onlyReadOnlyBooks)
            QCOMPARE(filesUnder(root()), before);
    }

    // A save is checked against the card as it is on disk at that moment. It goes through if the
    // fields the editor knows still match the remembered revision, and is refused otherwise. The
    // steps build on each other: each one changes the file behind the service's back and then
    // saves with what was read before.
    void savesOnlyOverTheContactItRead()
    {
        writePeople();
        const auto service = loadedService();
        const QString id = book().contactID(u"e-ben"_s);
        const QString file = book().path() + u"/e-ben.vcf"_s;

        // Another program adds a line the editor does not model: the save keeps it.
        Contact read = *waitForTask(service->readContact(id));
        // The revision belongs to the card as read, so it is taken before the job title changes
        // and before the file is rewritten.
        const auto revision = ContactsService::contactRevision(read);
        FixtureBook::write(file, vcard({u"e-ben"_s, u"Ben"_s, u"Okafor Jr"_s, {}, {u"030 555 12"_s}, {}, {}, {},
                                        {u"NOTE:Met at the fair"_s}}));
        read.jobTitle = u"Carpenter"_s;
        auto saved = waitForTask(service->saveContact(read, revision));
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().description()));
        // Both lines have to be present: the note shows that the save started from the current
        // file, the title that the edit went in.
        QVERIFY(fileBytes(file).contains("NOTE:Met at the fair"));
        QVERIFY(fileBytes(file).contains("TITLE:Carpenter"));
        QCOMPARE(service->entry(id)->jobTitle, u"Carpenter"_s);

        // Another program changes a field the editor shows: refused, the file stays theirs.
        const Contact current = *saved;
        // The contact returned by a successful save is the new stored state, so its revision is
        // good for a next save without reading again.
        const auto currentRevision = ContactsService::contactRevision(current);
        FixtureBook::write(file, vcard({u"e-ben"_s, u"Benjamin"_s, u"Okafor"_s, {}, {u"030 555 12"_s}, {}, {}, {}, {}}));
        const QByteArray theirs = fileBytes(file);
        Contact mine = current;
        mine.givenName = u"Benny"_s;
        // The other program changed both names, so this save would overwrite them. The bytes
        // compared below show that the refusal left the file untouched.
        saved = waitForTask(service->saveContact(mine, currentRevision));
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ContactEditError::Code::ChangedElsewhere);
        QCOMPARE(fileBytes(file), theirs);

        // A save without a remembered revision is refused as well.
        saved = waitForTask(service->saveContact(mine, std::nullopt));
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ContactEditError::Code::ChangedElsewhere);

        // Deleted meanwhile.
        QFile::remove(file);
        // The revision is out of date as well, yet a missing file is reported as Deleted and not
        // as ChangedElsewhere.
        saved = waitForTask(service->saveContact(mine, currentRevision));
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, ContactEditError::Code::Deleted);
        // A refused save must not bring the deleted card back.
        QVERIFY(!QFile::exists(file));
    }

    void followsChangesOfOtherPrograms()
    {
        writePeople();
        const auto service = loadedService();
        QSignalSpy contactsChanged(service.get(), &ContactsService::contactsChanged);

        book().add({u"g-new"_s, u"Greta"_s, u"Lind"_s, {u"greta@example.se"_s}, {}, {}, {}, {}, {}});
        QVERIFY(contactsChanged.wait(5000));
        // The entry is polled and not read once, so the test does not depend on the first signal
        // already covering the new card.
        QTRY_VERIFY(service->entry(book().contactID(u"g-new"_s)));
        QCOMPARE(names(service->search(u"greta"_s, 3)), QStringList{u"Greta Lind"_s});

        QFile::remove(book().path() + u"/a-ana.vcf"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!service->entry(book().contactID(u"a-ana"_s)), 5000);
        // The photo goes with its contact: once the entry is gone there is no thumbnail either.
        QVERIFY(!service->image(book().contactID(u"a-ana"_s)));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc file has to be included after
// it; without that the meta-object code would be missing at link time.
TALVOR_TEST_MAIN(ContactsServiceTest)
#include "tst_contactsservice.moc"
