/*
 * Runs the contact store against real files in a temporary folder and checks both what the store
 * returns and what is left on disk. Most tests build a tree of address books through the options()
 * and openStore helpers, read contacts, put edits into a ContactSaveRequest, execute it and
 * compare file bytes, error codes or signal counts. Faults are injected through replaceable
 * options (clock, authorizer, file writer) and through a recorder of folder syncs. Helpers that
 * return a value stop the program with qFatal on failure, because the Qt Test macros can only
 * leave a function that returns nothing.
 */
#include "core/async/BlockingWait.h"
#include "core/DurableFile.h"
#include "platform/contactstore/ContactIdentifiers.h"
#include "platform/contactstore/ContactLabel.h"
#include "platform/contactstore/ContactStore.h"
#include "platform/contactstore/VCardReader.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/platform/contactstore/ContactFixtures.h"
#include "tests/support/LeftoverFile.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <thread>

using namespace talvor;
using namespace Qt::StringLiterals;
using Code = ContactStoreError::Code;
using Status = ContactAuthorizationStatus;
using talvor::test::FsyncRecorder;


using test::contactFixture;

namespace {

// UIDs of cards in the fixtures, used to build the identifiers the tests look up. The urn:uuid:
// prefix belongs to the UID: the store's identifier for this contact is the book's identifier, a
// slash and this whole string.
const QString foldedUid = u"urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1"_s;
const QString groupedUid = u"B2D1C6A4-2F0E-4C1F-9F8E-5D3A7C1B9E20"_s;
const QString foreignUid = u"6d1a8f0e-1c57-4a63-b0c2-7e9d4a2f11c3"_s;

// A file that cannot be read gives an empty array, the same as an empty file. Tests that need to
// prove a file is gone therefore ask QFile::exists instead of comparing with empty bytes.
QByteArray fileBytes(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? *bytes : QByteArray();
}

// Writes the way another program would, outside the store under test. Some tests pass a path whose
// folders do not exist yet, such as remote/cards/displayname, so this relies on writeFileDurably
// making them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // qFatal and not QVERIFY: a failed QVERIFY would only return from this helper, and the calling
    // test would go on with its setup missing.
    if (!writeFileDurably(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
}

// How the second card file of a request fails to be written.
enum class WriteFault { Refused, AfterItsRename };

// The path as the system names an open file or folder.
QString canonical(const QString &path)
{
    // canonicalFilePath resolves symbolic links, which a temporary folder's path may contain, and
    // returns an empty string for a path that does not exist. Create the folder before calling
    // this.
    return QFileInfo(path).canonicalFilePath();
}

// Sorted by name, so a result can be compared with a literal list. The pattern leaves out names
// ending in .tmp, and without QDir::Hidden names that start with a dot are not listed on Unix.
QStringList vcfFiles(const QString &folder)
{
    return QDir(folder).entryList({u"*.vcf"_s}, QDir::Files, QDir::Name);
}

} // namespace

// State shared by the tests. init() gives every test function and every data row a new folder and
// a zero count, so a test may start several stores over one tree and see what an earlier one left
// there. Stores take the clock and the authorizer from this object, so they must not outlive it.
class ContactStoreTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that it can be replaced: assigning a new folder deletes the old one with
    // its content. Besides init(), renamesAndRemovalsReachTheDisk does this to get a second first
    // start.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Fixed time, which makes the REV line of a saved card predictable: 9:00 UTC on 1 March 2024
    // is written as 20240301T090000Z. init() does not reset it, so an advance made in one test
    // stays in force for the tests that run after it.
    test::FakeClock m_clock{Date::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC))};
    // Number of times the authorizer was run. An answer read back from the access file does not
    // raise it, which is how the tests tell remembering from asking again.
    int m_asked = 0;

    // One level below the temporary folder, so that the access file lies beside the tree and not
    // in it, and a write that escapes the tree still lands where a test can find it.
    QString root() const { return m_dir->path() + u"/contacts"_s; }
    // Folder of the address book that a first start creates: account folder local, book folder
    // default. Tests put cards here directly to play the part of another program.
    QString book() const { return root() + u"/local/default"_s; }

    // Options for a store over this test's folder. The answer is what the authorizer gives if it
    // is asked; when the access file already holds an answer from an earlier store, the argument
    // has no effect.
    ContactStoreOptions options(Status answer = Status::FullAccess)
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        // Short, so that the signal tests run quickly, yet long enough to join a burst of writes.
        // signalsChangesOfTheTree waits 300 ms to show that no further signal follows, six times
        // this value, so raise both together.
        options.coalescingMilliseconds = 50;
        options.clock = &m_clock;
        // Captures this to count the calls. It answers without suspending, so a test that needs
        // two requests in flight at once has to supply its own authorizer.
        options.authorizer = [this, answer]() -> QCoro::Task<Status> {
            ++m_asked;
            co_return answer;
        };
        return options;
    }

    // A store over the tree with full access granted.
    std::unique_ptr<ContactStore> openStore()
    {
        // The first call in a test asks the authorizer and has the answer stored; later calls over
        // the same folder find that answer. This is how tests restart the store to see what
        // survives.
        auto store = std::make_unique<ContactStore>(options());
        if (!waitForTask(store->requestAccess()))
            qFatal("access was not granted");
        return store;
    }

    // A store over the tree with the fixtures copied into the local address book.
    std::unique_ptr<ContactStore> openStoreWith(const QStringList &fixtures)
    {
        // Constructed before any card is written, because a store that finds an account in the
        // tree makes none of its own. With the cards written first, the local folder would already
        // be there, without the description files of a created account.
        const ContactStore firstStart(options());
        for (const QString &name : fixtures)
            writeFile(book() + u'/' + name, contactFixture(name));
        return openStore();
    }

    // The tree made by a first start has one book, so its identifier is also the prefix of the
    // contact identifiers used in the tests.
    static QString bookIdentifier(const ContactStore &store) { return store.defaultContainerIdentifier(); }

    // Looks the contact up by the book's identifier, a slash and the UID, and returns it as it is
    // on disk now, with the file revision that a later update or deletion is checked against. Call
    // it again after the file has changed.
    static Contact contactWithUid(const ContactStore &store, const QString &uid)
    {
        const auto contact = store.contact(bookIdentifier(store) + u'/' + uid);
        if (!contact)
            qFatal("no contact with UID %s", qPrintable(uid));
        return *contact;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Stores are locals of the
    // tests, so they are gone by the time the old folder is deleted here.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_asked = 0;
    }

    // The identifiers reported by the store are compared with those in the JSON files, not with
    // constants, since they are made at the first start. What matters is that they were written
    // down and are found again.
    void firstStartCreatesOneLocalAddressBook()
    {
        const auto store = openStore();
        const QJsonObject source = QJsonDocument::fromJson(fileBytes(root() + u"/local/source.json"_s)).object();
        QCOMPARE(source.value(u"type"_s).toString(), u"local"_s);
        const QJsonObject description = QJsonDocument::fromJson(fileBytes(book() + u"/addressbook.json"_s)).object();

        const QList<ContactContainer> containers = store->containers();
        QCOMPARE(containers.size(), 1);
        QCOMPARE(containers.first().identifier, description.value(u"identifier"_s).toString());
        QCOMPARE(containers.first().accountIdentifier, source.value(u"identifier"_s).toString());
        QCOMPARE(containers.first().type, ContactContainerType::Local);
        QCOMPARE(containers.first().name, QString::fromUtf8(fileBytes(book() + u"/displayname"_s)));
        QVERIFY(containers.first().allowsModifications);
        QCOMPARE(store->defaultContainerIdentifier(), containers.first().identifier);
        QVERIFY(store->contacts().isEmpty());

        // Later starts find it; a tree that already has an account gets none of its own.
        QCOMPARE(openStore()->containers(), containers);
        // A tree with one account folder that has a displayname but no source.json. The store must
        // take it as it is, with the type Unassigned, and must not add a local account beside it.
        const QString otherRoot = m_dir->path() + u"/synced"_s;
        writeFile(otherRoot + u"/remote/cards/displayname"_s, "Cards");
        ContactStoreOptions synced = options();
        synced.rootPath = otherRoot;
        ContactStore syncedStore(synced);
        QVERIFY(waitForTask(syncedStore.requestAccess()));
        QCOMPARE(syncedStore.containers().size(), 1);
        QCOMPARE(syncedStore.containers().first().name, u"Cards"_s);
        QCOMPARE(syncedStore.containers().first().type, ContactContainerType::Unassigned);
        QVERIFY(!QFile::exists(otherRoot + u"/local"_s));
    }

    void asksOnceAndEnforcesAccess_data()
    {
        QTest::addColumn<Status>("answer");
        QTest::newRow("full access") << Status::FullAccess;
        QTest::newRow("denied") << Status::Denied;
        QTest::newRow("restricted") << Status::Restricted;
    }
    // Follows one answer through its life: before asking, after asking twice, and after a restart.
    // With Denied or Restricted the same calls must show nothing and change nothing, although a
    // readable card lies in the book.
    void asksOnceAndEnforcesAccess()
    {
        QFETCH(Status, answer);
        auto store = std::make_unique<ContactStore>(options(answer));
        // Written while access is undetermined, so that the empty results below come from the
        // missing permission and not from an empty book.
        writeFile(book() + u"/foreign-v4.vcf"_s, contactFixture(u"foreign-v4.vcf"_s));
        QCOMPARE(store->authorizationStatus(), Status::NotDetermined);

        // Undetermined: nothing to read, nothing written.
        QVERIFY(store->contacts().isEmpty());
        QVERIFY(store->containers().isEmpty());
        QVERIFY(store->defaultContainerIdentifier().isEmpty());
        QVERIFY(!store->contact(u"any"_s));
        ContactSaveRequest request;
        // The store gives out no container identifier before access is granted, so a well-formed
        // one is made up. The request must fail with AccessDenied before the unknown container
        // matters.
        request.addContact({}, ContactIdentifiers::derivedUuid(u"any"_s));
        QCOMPARE(store->execute(request).error().code, Code::AccessDenied);

        // Created before the first request, so it sees the one change from NotDetermined to the
        // answer. The second request must neither ask nor signal again.
        QSignalSpy statusChanges(store.get(), &ContactStore::authorizationStatusChanged);
        QCOMPARE(waitForTask(store->requestAccess()), answer == Status::FullAccess);
        QCOMPARE(waitForTask(store->requestAccess()), answer == Status::FullAccess);
        QCOMPARE(m_asked, 1);
        QCOMPARE(statusChanges.count(), 1);
        QCOMPARE(store->authorizationStatus(), answer);

        // The answer is kept for later starts.
        store = std::make_unique<ContactStore>(options(Status::FullAccess));
        // The new store would answer FullAccess if it asked. In the denied and restricted rows the
        // old status and the unchanged count of 1 prove that the stored answer was used, and it is
        // there before requestAccess is called.
        QCOMPARE(store->authorizationStatus(), answer);
        QCOMPARE(waitForTask(store->requestAccess()), answer == Status::FullAccess);
        QCOMPARE(m_asked, 1);
        QCOMPARE(store->contacts().size(), answer == Status::FullAccess ? 1 : 0);
        const QList<Contact> contacts = store->contacts();
        // Without access there is no contact to take, so an empty one stands in for it. The
        // deletion must then fail, and the card written above must still be on disk; with full
        // access it must be gone.
        const Contact contact = contacts.isEmpty() ? Contact() : contacts.first();
        ContactSaveRequest deletion;
        deletion.deleteContact(contact);
        const auto deleted = store->execute(deletion);
        QCOMPARE(deleted.hasValue(), answer == Status::FullAccess);
        QCOMPARE(QFile::exists(book() + u"/foreign-v4.vcf"_s), answer != Status::FullAccess);
    }

    void requestsWhileAskingShareTheAnswer()
    {
        ContactStoreOptions slow = options();
        // Declared before the store, so it outlives the coroutine that waits on it. Any QObject
        // with a simple signal would do; the timer triggers it 20 ms later from the event loop.
        QAction gate;
        slow.authorizer = [&]() -> QCoro::Task<Status> {
            ++m_asked;
            QTimer::singleShot(20, &gate, &QAction::trigger);
            co_await qCoro(&gate, &QAction::triggered);
            co_return Status::FullAccess;
        };
        ContactStore store(slow);
        QCoro::Task<bool> first = store.requestAccess();
        // Made before the event loop has run, so the first request is still waiting at the gate. A
        // store that did not share the pending answer would run the authorizer a second time and
        // m_asked would be 2.
        QCoro::Task<bool> second = store.requestAccess();
        QVERIFY(waitForTask(first));
        QVERIFY(waitForTask(second));
        QCOMPARE(m_asked, 1);
    }

    void readsContactsGroupsAndWhatItPassesOver()
    {
        const auto store = openStoreWith({u"folded-escaped-v4.vcf"_s, u"grouped-v3.vcf"_s, u"group-v4.vcf"_s,
                                          u"foreign-v4.vcf"_s, u"broken.vcf"_s});
        // Same UID as foreign-v4.vcf under a name that sorts after it. The tree now has six .vcf
        // files: three contacts, one group, one that cannot be read as a card and this duplicate.
        writeFile(book() + u"/zz-copy.vcf"_s, contactFixture(u"foreign-v4.vcf"_s));
        // Neither a contact nor an issue: a file without the .vcf ending is passed over in
        // silence, which the count of two issues below confirms.
        writeFile(book() + u"/draft.vcf.tmp"_s, "not an item");
        const QString bookId = bookIdentifier(*store);

        const QList<Contact> contacts = store->contacts();
        QCOMPARE(contacts.size(), 3);
        QCOMPARE(contacts[0].identifier, bookId + u'/' + foldedUid);
        QCOMPARE(contacts[1].identifier, bookId + u'/' + foreignUid);
        QCOMPARE(contacts[2].identifier, bookId + u'/' + groupedUid);

        const Contact folded = contacts[0];
        QCOMPARE(folded.containerIdentifier, bookId);
        QCOMPARE(folded.givenName, u"Zoë"_s);
        QCOMPARE(folded.organizationName, u"Lindqvist, Berg & Partners"_s);
        QCOMPARE(folded.jobTitle, u"Head of Research, Acoustics"_s);
        QCOMPARE(folded.phoneNumbers.size(), 2);
        QCOMPARE(folded.phoneNumbers[0].value, u"+46-8-555-0123;ext=42"_s);
        QCOMPARE(folded.phoneNumbers[0].label, ContactLabel::work);
        QCOMPARE(folded.phoneNumbers[1].label, ContactLabel::mobile);
        // The revision is the lower-case hex SHA-256 of the file's bytes, so any change to the
        // file, even one the store does not model, gives a different revision.
        QCOMPARE(folded.fileRevision, QString::fromLatin1(QCryptographicHash::hash(contactFixture(u"folded-escaped-v4.vcf"_s),
                                                                                   QCryptographicHash::Sha256).toHex()));

        const Contact grouped = contacts[2];
        QCOMPARE(grouped.givenName, u"Chidi"_s);
        QCOMPARE(grouped.familyName, u"Okafor"_s);
        QCOMPARE(grouped.organizationName, u"Okafor Architects"_s);
        QCOMPARE(grouped.emailAddresses.size(), 1);
        QCOMPARE(grouped.emailAddresses[0].label, ContactLabel::other);
        QCOMPARE(grouped.phoneNumbers.size(), 3);
        QCOMPARE(grouped.phoneNumbers[1].label, u"Front desk"_s);
        QCOMPARE(grouped.phoneNumbers[2].label, ContactLabel::homeFax);
        // These eight bytes are the PNG signature, which shows that the photo was decoded and is
        // not the encoded text of the card.
        QCOMPARE(grouped.imageData.first(8), QByteArray("\x89PNG\r\n\x1a\n"));
        QCOMPARE(store->contact(grouped.identifier), grouped);

        const QList<ContactGroup> groups = store->groups();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].name, u"Reading circle"_s);
        // Members are given as store identifiers, the same strings that contact() accepts, and not
        // as the bare UIDs. A group's own identifier is not accepted by contact(), as the next
        // check shows.
        QCOMPARE(groups[0].memberIdentifiers, (QStringList{folded.identifier, grouped.identifier}));
        QVERIFY(!store->contact(groups[0].identifier));

        const QList<ContactFileIssue> issues = store->issues();
        QCOMPARE(issues.size(), 2);
        QCOMPARE(issues[0].reason, ContactFileIssue::Reason::NotAContact);
        QCOMPARE(issues[0].path, book() + u"/broken.vcf"_s);
        QVERIFY(issues[0].description().contains(book() + u"/broken.vcf"_s));
        QVERIFY(issues[0].description().contains(u"5"_s));
        QCOMPARE(issues[1].reason, ContactFileIssue::Reason::DuplicateUid);
        QCOMPARE(issues[1].path, book() + u"/zz-copy.vcf"_s);
        // For a duplicate, path names the file that was passed over and detail the file whose card
        // was kept.
        QCOMPARE(issues[1].detail, book() + u"/foreign-v4.vcf"_s);
    }

    void keepsLabeledValueIdentifiersAcrossReads()
    {
        auto store = openStoreWith({u"grouped-v3.vcf"_s});
        const Contact before = contactWithUid(*store, groupedUid);
        store = openStore();
        QCOMPARE(contactWithUid(*store, groupedUid).phoneNumbers, before.phoneNumbers);

        Contact edited = before;
        // An empty identifier marks a value that is new. Putting it first moves the three existing
        // numbers from positions 0 to 2 to positions 1 to 3, so identifiers that depended on the
        // position would no longer match in the comparison of mid(1) below.
        edited.phoneNumbers.prepend({{}, ContactLabel::work, u"+234 1 555 0111"_s});
        edited.emailAddresses.clear();
        ContactSaveRequest request;
        request.updateContact(edited);
        QVERIFY(store->execute(request));
        const Contact after = contactWithUid(*store, groupedUid);
        QCOMPARE(after.phoneNumbers.mid(1), before.phoneNumbers);
        QVERIFY(after.emailAddresses.isEmpty());
    }

    void keepsWhatItDoesNotModelByteForByte()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s});
        const QString path = book() + u"/foreign-v4.vcf"_s;
        const QByteArray original = fileBytes(path);
        Contact contact = contactWithUid(*store, foreignUid);
        contact.givenName = u"Inès"_s;
        contact.emailAddresses.append({{}, ContactLabel::home, u"ines@home.example"_s});
        ContactSaveRequest request;
        request.updateContact(contact);
        QVERIFY(store->execute(request));

        const QByteArray saved = fileBytes(path);
        // Walks the original properties in order and looks for the raw bytes of each one after the
        // end of the one before. This proves that the lines are unchanged and also that their
        // order is kept: a line that moved ahead is not found, and indexOf gives -1, which is
        // below any position.
        qsizetype position = 0;
        const VCardCard originalCard = *readVCard(original);
        for (const VCardProperty &property : originalCard.properties) {
            // The edit changes the given name, which N and FN both carry, and saving sets REV to
            // the clock's time. These three are checked on their own below.
            if (property.is(u"N") || property.is(u"FN") || property.is(u"REV"))
                continue;
            const qsizetype found = saved.indexOf(property.raw, position);
            QVERIFY2(found >= position, property.raw.constData());
            position = found + property.raw.size();
        }
        // Either order of the two name lines is accepted, but they must be neighbours. FN follows
        // the edited name although the test set only givenName.
        QVERIFY(saved.contains("\r\nN:Moreau;Inès;;;\r\nFN:Inès Moreau\r\n") || saved.contains("\r\nFN:Inès Moreau\r\nN:Moreau;Inès;;;\r\n"));
        QVERIFY(saved.contains("EMAIL;TYPE=work;PREF=1:ines.moreau@atelier.example\r\nEMAIL;TYPE=home:ines@home.example\r\n"));
        QVERIFY(saved.contains("\r\nREV:20240301T090000Z\r\n"));
        QCOMPARE(contactWithUid(*store, foreignUid).emailAddresses.size(), 2);
    }

    void openingRemovesLeftoverTemporaryFiles()
    {
        // The returned store is dropped at once, so no store is open while the leftover files are
        // placed. Opening the next one is what has to remove them.
        openStoreWith({u"foreign-v4.vcf"_s});
        const QString card = book() + u"/foreign-v4.vcf"_s;
        const QStringList leftovers {
            book() + u"/.foreign-v4.vcf.0123456789abcdef.tmp"_s,
            root() + u"/local/.source.json.0123456789abcdef.tmp"_s,
            m_dir->path() + u"/.access.json.0123456789abcdef.tmp"_s,
        };
        // The names have the form of a dot, the target's name, 16 hex digits and .tmp. They lie in
        // three folders: the book, the account and the one that holds the access file, which is
        // outside the root.
        for (const QString &leftover : leftovers)
            test::leaveTemporaryFile(leftover);

        const auto store = openStore();
        for (const QString &leftover : leftovers)
            QVERIFY2(!QFile::exists(leftover), qPrintable(leftover));
        QCOMPARE(fileBytes(card), contactFixture(u"foreign-v4.vcf"_s));
        QCOMPARE(contactWithUid(*store, foreignUid).identifier, bookIdentifier(*store) + u'/' + foreignUid);
    }

    void neverRewritesAFileItCannotRead()
    {
        const auto store = openStoreWith({u"broken.vcf"_s, u"foreign-v4.vcf"_s});
        const QString broken = book() + u"/broken.vcf"_s;
        Contact contact = contactWithUid(*store, foreignUid);
        contact.jobTitle = u"Ceramicist"_s;
        ContactSaveRequest request;
        request.updateContact(contact);
        request.addContact({}, bookIdentifier(*store));
        QVERIFY(store->execute(request));

        Contact guessed;
        guessed.identifier = bookIdentifier(*store) + u"/7f0c1e2d-3b4a-4c5d-8e6f-90a1b2c3d4e5"_s;
        // The true hash of the broken file, so the refusal cannot be due to a revision that does
        // not match. A card that was never read as a contact has no record to update or delete,
        // even for a caller who knows the file's bytes.
        guessed.fileRevision = QString::fromLatin1(QCryptographicHash::hash(contactFixture(u"broken.vcf"_s), QCryptographicHash::Sha256).toHex());
        // Tries the update first and the deletion second. Both must give RecordDoesNotExist and
        // leave the file's bytes alone.
        for (const bool deletion : {false, true}) {
            ContactSaveRequest touch;
            deletion ? touch.deleteContact(guessed) : touch.updateContact(guessed);
            QCOMPARE(store->execute(touch).error().code, Code::RecordDoesNotExist);
        }
        QCOMPARE(fileBytes(broken), contactFixture(u"broken.vcf"_s));
        QCOMPARE(store->issues().size(), 1);
        QCOMPARE(store->issues().first().path, broken);
    }

    void refusesToSaveOverAForeignChange()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s});
        const QString path = book() + u"/foreign-v4.vcf"_s;
        Contact contact = contactWithUid(*store, foreignUid);
        // Another program's version of the card: the same bytes with a NOTE line added. The
        // contact was read before this, so its file revision is now out of date.
        const QByteArray theirs = QByteArray(contactFixture(u"foreign-v4.vcf"_s)).replace("GENDER:F", "GENDER:F\r\nNOTE:theirs");
        writeFile(path, theirs);

        contact.familyName = u"Moreau-Petit"_s;
        ContactSaveRequest request;
        // The new card comes first in the request, ahead of the update that must fail. If the
        // store wrote changes as it met them, this card would be left behind and the listing of
        // the book below would show two files.
        request.addContact({}, bookIdentifier(*store));
        request.updateContact(contact);
        const auto saved = store->execute(request);
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, Code::ChangedOnDisk);
        QCOMPARE(saved.error().path, path);
        QVERIFY(saved.error().description().contains(path));
        QCOMPARE(fileBytes(path), theirs);
        QCOMPARE(vcfFiles(book()), QStringList{u"foreign-v4.vcf"_s});

        // Read again, the same edit goes through and keeps their note.
        contact = contactWithUid(*store, foreignUid);
        // Reading again brings the revision of the changed file, so the edit is accepted. It is
        // applied to the card as it is now, which is why the foreign NOTE survives.
        contact.familyName = u"Moreau-Petit"_s;
        ContactSaveRequest again;
        again.updateContact(contact);
        QVERIFY(store->execute(again));
        QVERIFY(fileBytes(path).contains("NOTE:theirs"));
    }

    void makesAllOrNothing()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s, u"folded-escaped-v4.vcf"_s});
        const QByteArray foreignBefore = fileBytes(book() + u"/foreign-v4.vcf"_s);
        Contact foreign = contactWithUid(*store, foreignUid);
        const Contact folded = contactWithUid(*store, foldedUid);
        // Removed behind the store's back after the contact was read. The deletion at the end of
        // the request then has no target, and the valid update ahead of it must not be written
        // either.
        QFile::remove(book() + u"/folded-escaped-v4.vcf"_s);

        foreign.jobTitle = u"Potter"_s;
        ContactSaveRequest request;
        request.updateContact(foreign);
        request.deleteContact(folded);
        QCOMPARE(store->execute(request).error().code, Code::RecordDoesNotExist);
        QCOMPARE(fileBytes(book() + u"/foreign-v4.vcf"_s), foreignBefore);

        // A member from another address book.
        writeFile(root() + u"/local/second/displayname"_s, "Second");
        // The displayname file alone makes the folder an address book, and the open store lists it
        // without a restart. It comes after the default one, hence index 1.
        const QString second = store->containers().at(1).identifier;
        ContactSaveRequest mixed;
        // addGroup returns the identifier the group is going to have, so the same request can add
        // a member to it. The member lives in the default book and the group in the second, which
        // is refused with ContainmentScope; the group's own card must not appear.
        const QString groupId = mixed.addGroup({{}, {}, u"Elsewhere"_s, {}, {}}, second);
        mixed.addMember(foreign.identifier, {groupId, second, u"Elsewhere"_s, {}, {}});
        QCOMPARE(store->execute(mixed).error().code, Code::ContainmentScope);
        QVERIFY(vcfFiles(root() + u"/local/second"_s).isEmpty());
    }

    void derivesSafeFileNames_data()
    {
        // Rows with kept set have a UID that serves as the file name as it stands. The others hold
        // something that could lead out of the folder, hide the file or not fit a file name,
        // including no UID at all.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("UUID") << u"0B6F7E52-8F0B-4F8E-9A55-2F3C5D1E7A90"_s << true;
        QTest::newRow("address-like") << u"card_7+x@host.example"_s << true;
        QTest::newRow("parent folders") << u"../../escape"_s << false;
        QTest::newRow("separator") << u"a/b"_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("hidden") << u".profile"_s << false;
        QTest::newRow("backslash and colon") << u"C:\\x"_s << false;
        QTest::newRow("not ASCII") << u"naïve"_s << false;
        QTest::newRow("too long") << QString(201, u'a') << false;
        QTest::newRow("empty") << QString() << false;
    }
    void derivesSafeFileNames()
    {
        QFETCH(QString, uid);
        QFETCH(bool, kept);
        const QString name = ContactIdentifiers::fileName(uid);
        QVERIFY(name.endsWith(u".vcf"_s));
        QVERIFY(!name.contains(u'/') && !name.startsWith(u'.'));
        if (kept)
            QCOMPARE(name, uid + u".vcf"_s);
        else
            QCOMPARE(name.size(), 64 + 4);
        // The folder part must still be /book once the name is appended. A name such as a/b.vcf
        // would make it /book/a.
        QCOMPARE(QFileInfo(u"/book/"_s + name).absolutePath(), u"/book"_s);
    }

    void keepsAHostileUidInsideItsFile()
    {
        const auto store = openStore();
        // Taken as a path from the book's folder, this climbs over default, local and contacts and
        // ends in the temporary folder itself, as outside.vcf. That is outside the root but inside
        // the folder walked at the end of the test, so such a write would be found.
        const QString hostile = u"../../../outside"_s;
        writeFile(book() + u"/hostile.vcf"_s, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + hostile.toUtf8()
                                                  + "\r\nFN:Eve\r\nEND:VCARD\r\n");
        Contact eve = contactWithUid(*store, hostile);
        eve.familyName = u"Outsider"_s;
        ContactSaveRequest request;
        request.updateContact(eve);
        QVERIFY(store->execute(request));
        // The edit went into the file the card was read from. That file's name has nothing to do
        // with the UID, so an update must not work out a new name from it.
        QVERIFY(fileBytes(book() + u"/hostile.vcf"_s).contains("N:Outsider;Eve;;;"));

        Contact crafted = eve;
        // The rest of the contact, its revision included, is a copy of one that exists. No card
        // read has the UID after the first slash, so the request must end in RecordDoesNotExist
        // and not touch a file.
        crafted.identifier = bookIdentifier(*store) + u"/../../../local/default/hostile"_s;
        ContactSaveRequest craftedRequest;
        craftedRequest.deleteContact(crafted);
        QCOMPARE(store->execute(craftedRequest).error().code, Code::RecordDoesNotExist);

        // Looks at the whole temporary folder and not only at the tree: apart from the access
        // file, a file outside the root fails the test.
        QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(file.startsWith(root() + u'/') || file == m_dir->path() + u"/access.json"_s, qPrintable(file));
        }
        QCOMPARE(vcfFiles(book()), QStringList{u"hostile.vcf"_s});
    }

    void savesContactsAndGroups()
    {
        const auto store = openStore();
        const QString bookId = bookIdentifier(*store);
        // The length is given because these bytes are not meant as text. They begin like a JPEG
        // file, and FF D8 FF is /9j/ in Base64, which is what the PHOTO line is checked for below.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, 'p');
        Contact mara;
        mara.givenName = u"Mara"_s;
        mara.familyName = u"Lind"_s;
        mara.organizationName = u"Lind & Co, Ltd"_s;
        mara.emailAddresses = {{{}, ContactLabel::work, u"mara@lind.example"_s}};
        mara.phoneNumbers = {{{}, ContactLabel::mobile, u"+49 151 5550 1234"_s}, {{}, u"Boat"_s, u"+49 40 5550 9"_s}};
        mara.imageData = jpeg;

        ContactSaveRequest creation;
        // The identifier is settled when the contact is added, before anything is written, so the
        // membership can go into the same request as the contact and its group.
        const QString maraId = creation.addContact(mara, bookId);
        const QString groupId = creation.addGroup({{}, {}, u"Sailing"_s, {}, {}}, bookId);
        creation.addMember(maraId, {groupId, bookId, u"Sailing"_s, {}, {}});
        QVERIFY(store->execute(creation));

        // Cuts the book's identifier and the slash after it, which leaves the UID. A UID made by
        // the store can serve as a file name unchanged, so the card's file is the UID with .vcf.
        const QString uid = maraId.mid(bookId.size() + 1);
        QVERIFY(QFile::exists(book() + u'/' + uid + u".vcf"_s));
        // vCard 3.0 in an empty address book, whose inline photos CardDAV servers keep intact.
        QVERIFY(fileBytes(book() + u'/' + uid + u".vcf"_s).startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        // The contact carries nothing but the image bytes, so TYPE=JPEG has to come from how they
        // begin.
        QVERIFY(fileBytes(book() + u'/' + uid + u".vcf"_s).contains("\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/"));
        const auto read = store->contact(maraId);
        QVERIFY(read);
        QCOMPARE(read->givenName, mara.givenName);
        QCOMPARE(read->familyName, mara.familyName);
        QCOMPARE(read->organizationName, mara.organizationName);
        QCOMPARE(read->imageData, jpeg);
        QCOMPARE(read->phoneNumbers.size(), 2);
        QCOMPARE(read->phoneNumbers[1].label, u"Boat"_s);
        QCOMPARE(read->emailAddresses[0].value, u"mara@lind.example"_s);
        QCOMPARE(store->groups().size(), 1);
        ContactGroup sailing = store->groups().first();
        QCOMPARE(sailing.identifier, groupId);
        QCOMPARE(sailing.memberIdentifiers, QStringList{maraId});

        // Saving the value as read writes nothing.
        const QString path = book() + u'/' + uid + u".vcf"_s;
        const QByteArray unchanged = fileBytes(path);
        // Makes a needless write visible: a card saved again would carry a later REV. Without the
        // advance, a rewrite could give the same bytes and go unnoticed.
        m_clock.advance(3600);
        ContactSaveRequest noChange;
        noChange.updateContact(*read);
        QVERIFY(store->execute(noChange));
        QCOMPARE(fileBytes(path), unchanged);

        ContactSaveRequest regrouping;
        sailing.name = u"Sailing club"_s;
        // Two changes to one group in one request. The copy passed to removeMember still lists the
        // member; the result must have both the new name and the empty member list.
        regrouping.updateGroup(sailing);
        regrouping.removeMember(maraId, sailing);
        QVERIFY(store->execute(regrouping));
        // Fetched again because the save changed the group's file. The deletion below needs the
        // group as it is now, and the contact is read anew for the same reason.
        sailing = store->groups().first();
        QCOMPARE(sailing.name, u"Sailing club"_s);
        QVERIFY(sailing.memberIdentifiers.isEmpty());

        ContactSaveRequest removal;
        removal.deleteContact(*store->contact(maraId));
        removal.deleteGroup(sailing);
        QVERIFY(store->execute(removal));
        QVERIFY(vcfFiles(book()).isEmpty());
        QVERIFY(store->contacts().isEmpty());
        QVERIFY(store->groups().isEmpty());
    }

    void writesNewCardsAsVersion3_data()
    {
        QTest::addColumn<QStringList>("fixtures");
        // The rows cover a book with no cards, one with only version 3, one with only version 4
        // and one where version 4 is in the majority. The version of new cards must be the same in
        // all four.
        QTest::newRow("empty") << QStringList();
        QTest::newRow("vCard 3") << QStringList{u"grouped-v3.vcf"_s};
        QTest::newRow("vCard 4") << QStringList{u"foreign-v4.vcf"_s, u"group-v4.vcf"_s};
        QTest::newRow("mostly vCard 4") << QStringList{u"foreign-v4.vcf"_s, u"folded-escaped-v4.vcf"_s, u"grouped-v3.vcf"_s};
    }
    // Whatever the address book holds: a vCard 4 photo (a data: URI) is cut at its comma by
    // some readers, an ENCODING=b one is read by all.
    void writesNewCardsAsVersion3()
    {
        QFETCH(QStringList, fixtures);
        const auto store = openStoreWith(fixtures);
        ContactSaveRequest request;
        Contact ben;
        ben.givenName = u"Ben"_s;
        // The PNG signature is enough for TYPE=PNG; the rest is filler that the store has to
        // return unchanged.
        ben.imageData = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'p');
        const QString bookId = bookIdentifier(*store);
        const QString benId = request.addContact(ben, bookId);
        const QString groupId = request.addGroup({{}, {}, u"Crew"_s, {}, {}}, bookId);
        request.addMember(benId, {groupId, bookId, u"Crew"_s, {}, {}});
        QVERIFY(store->execute(request));
        const QByteArray card = fileBytes(book() + u'/' + ContactIdentifiers::fileName(benId.mid(bookId.size() + 1)));
        QVERIFY(card.contains("\r\nVERSION:3.0\r\n"));
        QVERIFY(card.contains("\r\nPHOTO;ENCODING=b;TYPE=PNG:"));
        const QByteArray group = fileBytes(book() + u'/' + ContactIdentifiers::fileName(groupId.mid(bookId.size() + 1)));
        QVERIFY(group.contains("\r\nVERSION:3.0\r\n"));
        // Version 3.0 has no KIND property, so a group is marked with this extension property.
        QVERIFY(group.contains("\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"));
        QCOMPARE(store->contact(benId)->imageData, ben.imageData);
        const QList<ContactGroup> groups = store->groups();
        // Searched by identifier and not taken as the first one, since a row may bring a group of
        // its own in group-v4.vcf.
        const auto crew = std::find_if(groups.begin(), groups.end(), [&](const ContactGroup &g) { return g.identifier == groupId; });
        QVERIFY(crew != groups.end());
        QCOMPARE(crew->memberIdentifiers, QStringList{benId});

        // An edit keeps the version of the card it changes.
        const QString foreign = book() + u"/foreign-v4.vcf"_s;
        // The rest needs a version 4 card to edit, so the rows without this fixture end here.
        if (!fixtures.contains(u"foreign-v4.vcf"_s))
            return;
        Contact ines = contactWithUid(*store, foreignUid);
        ines.imageData = ben.imageData;
        ContactSaveRequest edit;
        edit.updateContact(ines);
        QVERIFY(store->execute(edit));
        QVERIFY(fileBytes(foreign).contains("\r\nVERSION:4.0\r\n"));
        // The same image is written in the form of the card's own version: a data: URI here,
        // ENCODING=b in the new card above.
        QVERIFY(fileBytes(foreign).contains("\r\nPHOTO:data:image/png;base64,"));
        QCOMPARE(contactWithUid(*store, foreignUid).imageData, ben.imageData);
    }

    void readsAPhoneExportAndSavesItAsVersion3()
    {
        const auto store = openStoreWith({u"phone-v21.vcf"_s});
        const QString path = book() + u"/phone-v21.vcf"_s;
        QCOMPARE(store->contacts().size(), 1);
        Contact ivan = store->contacts().first();
        QCOMPARE(ivan.givenName, u"Иван"_s);
        QCOMPARE(ivan.familyName, u"Петров"_s);
        QCOMPARE(ivan.organizationName, u"Рога и копыта"_s);
        QCOMPARE(ivan.jobTitle, u"Главный инженер"_s);
        QCOMPARE(ivan.phoneNumbers.size(), 3);
        QCOMPARE(ivan.phoneNumbers[0].label, ContactLabel::mobile);
        QCOMPARE(ivan.phoneNumbers[1].label, ContactLabel::home);
        QCOMPARE(ivan.phoneNumbers[2].label, ContactLabel::workFax);
        QCOMPARE(ivan.emailAddresses.first().label, ContactLabel::work);
        // The photo comes back as its bytes. Start and length are checked, 4 + 512 = 516, so a
        // photo cut short at a line break would be noticed.
        QCOMPARE(ivan.imageData.first(4), QByteArray("\xFF\xD8\xFF\xE0", 4));
        QCOMPARE(ivan.imageData.size(), 4 + 512);

        // Saved unchanged, the file stays as the phone wrote it.
        ContactSaveRequest unchanged;
        unchanged.updateContact(ivan);
        QVERIFY(store->execute(unchanged));
        QCOMPARE(fileBytes(path), contactFixture(u"phone-v21.vcf"_s));

        // An edit writes the whole card as vCard 3.0, with every line it held.
        ivan.phoneNumbers.append({{}, ContactLabel::main, u"+7 495 555-01-05"_s});
        ContactSaveRequest edit;
        edit.updateContact(ivan);
        QVERIFY(store->execute(edit));
        const QByteArray written = fileBytes(path);
        QVERIFY2(written.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"), written.constData());
        // Marks of version 2.1 that must not be carried into a 3.0 card: the version itself, its
        // encodings and character sets, and bare types such as ;CELL, which become TYPE=CELL.
        for (const char *gone : {"2.1", "QUOTED-PRINTABLE", "CHARSET", "BASE64", ";CELL"})
            QVERIFY2(!written.contains(gone), gone);
        // In the file, the comma and the semicolon have a backslash before them, and the line
        // break of the note is a backslash and the letter n. Decoding a quoted-printable value
        // without escaping it again would split this line in two.
        QVERIFY(written.contains("\r\nNOTE:First line\\, with a comma\\nsecond line\\; here\r\n"));
        QVERIFY(written.contains("\r\nX-NICK:Café\r\n"));
        QVERIFY(written.contains("\r\nTEL;TYPE=CELL,PREF:+7 912 555-01-02\r\n"));
        const Contact again = *store->contact(ivan.identifier);
        QCOMPARE(again.givenName, ivan.givenName);
        QCOMPARE(again.organizationName, ivan.organizationName);
        QCOMPARE(again.imageData, ivan.imageData);
        QCOMPARE(again.phoneNumbers.size(), 4);
        QCOMPARE(again.phoneNumbers[3].label, ContactLabel::main);
    }

    void passesOverFilesTooLargeToRead()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s});
        const QString huge = book() + u"/huge.vcf"_s;
        // The text alone is as long as the limit, so with the lines around it the file is over the
        // limit. It is otherwise a complete card, which leaves its size as the reason to pass it
        // over.
        const QByteArray note = "NOTE:" + QByteArray(ContactTree::maximumCardBytes, 'n') + "\r\n";
        writeFile(huge, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:huge\r\nFN:Huge\r\n" + note + "END:VCARD\r\n");
        const QByteArray description = fileBytes(book() + u"/addressbook.json"_s);
        // Pads the file with spaces to exactly one byte over the limit. Spaces after a JSON
        // document are allowed, so the content is still valid and only the size can cause
        // BadMetadata. The contact in the book is read all the same.
        writeFile(book() + u"/addressbook.json"_s,
                  description + QByteArray(ContactTree::maximumMetadataBytes + 1 - description.size(), ' '));

        QCOMPARE(store->contacts().size(), 1);
        const QList<ContactFileIssue> issues = store->issues();
        QCOMPARE(issues.size(), 2);
        QCOMPARE(issues[0].reason, ContactFileIssue::Reason::BadMetadata);
        QCOMPARE(issues[0].path, book() + u"/addressbook.json"_s);
        QCOMPARE(issues[1].reason, ContactFileIssue::Reason::Unreadable);
        QCOMPARE(issues[1].path, huge);
        QVERIFY2(issues[1].detail.contains(QString::number(ContactTree::maximumCardBytes)), qPrintable(issues[1].detail));
    }

    void aFailedWriteLeavesEveryFileAsItWas_data()
    {
        // The two faults differ in what is on disk when the error is reported: the old state, or
        // the new content already in place. Each is tried with a second file that existed before
        // and with one that did not.
        QTest::addColumn<WriteFault>("fault");
        QTest::addColumn<bool>("newCard");
        QTest::newRow("refused, changed card") << WriteFault::Refused << false;
        QTest::newRow("refused, new card") << WriteFault::Refused << true;
        QTest::newRow("after its rename, changed card") << WriteFault::AfterItsRename << false;
        QTest::newRow("after its rename, new card") << WriteFault::AfterItsRename << true;
    }
    void aFailedWriteLeavesEveryFileAsItWas()
    {
        QFETCH(WriteFault, fault);
        QFETCH(bool, newCard);
        {
            // In a block of its own, so that this store is gone before the one with the failing
            // writer opens the same tree.
            const ContactStore firstStart(options());
            writeFile(book() + u"/foreign-v4.vcf"_s, contactFixture(u"foreign-v4.vcf"_s));
            writeFile(book() + u"/folded-escaped-v4.vcf"_s, contactFixture(u"folded-escaped-v4.vcf"_s));
        }
        const QString first = book() + u"/folded-escaped-v4.vcf"_s;
        // Not const: for a new card the path is known only once the request has given it an
        // identifier. The writer captures this variable by reference and so sees the value set
        // later.
        QString second = book() + u"/foreign-v4.vcf"_s;
        ContactStoreOptions failing = options();
        // Only the first write of the second file fails; putting it back works.
        bool failed = false;
        failing.writeFile = [&](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
            // For other paths the first condition is true and the flag is left alone. The first
            // write to the second file finds false, sets the flag to true and goes on to fail; a
            // later write to it finds true and succeeds, so the rollback can restore the file.
            if (path != second || std::exchange(failed, true))
                return writeFileDurably(path, bytes);
            // Really writes the new bytes and then reports a failure all the same, as when the
            // folder cannot be synced after the rename. The store may not take the error to mean
            // that the file is untouched.
            if (fault == WriteFault::AfterItsRename && !writeFileDurably(path, bytes))
                qFatal("cannot write %s", qPrintable(path));
            return Failure{FileError{EIO, u"Cannot sync folder "_s + book()}};
        };
        ContactStore store(failing);
        QVERIFY(waitForTask(store.requestAccess()));
        const QByteArray firstBefore = fileBytes(first);
        const QByteArray secondBefore = fileBytes(second);

        Contact folded = contactWithUid(store, foldedUid);
        folded.jobTitle = u"Conductor"_s;
        ContactSaveRequest request;
        // Added first, so the other file is written after it. When that write fails, this card is
        // already changed on disk and has to be put back.
        request.updateContact(folded);
        if (newCard) {
            const QString added = request.addContact({}, bookIdentifier(store));
            second = book() + u'/' + ContactIdentifiers::fileName(added.mid(bookIdentifier(store).size() + 1));
        } else {
            Contact foreign = contactWithUid(store, foreignUid);
            foreign.jobTitle = u"Potter"_s;
            request.updateContact(foreign);
        }
        const auto saved = store.execute(request);
        QVERIFY(!saved);
        QCOMPARE(saved.error().code, Code::FileNotWritable);
        QCOMPARE(saved.error().path, second);
        QVERIFY2(!saved.error().detail.contains(u"could not be restored"_s), qPrintable(saved.error().detail));
        QCOMPARE(fileBytes(first), firstBefore);
        // Undoing means something different in each case: a card that did not exist must be gone,
        // not empty, and one that did must have its old bytes. The listing after this also shows
        // that no other card was left over.
        if (newCard)
            QVERIFY(!QFile::exists(second));
        else
            QCOMPARE(fileBytes(second), secondBefore);
        QCOMPARE(vcfFiles(book()), (QStringList{u"folded-escaped-v4.vcf"_s, u"foreign-v4.vcf"_s}));
    }

    void aFileThatCannotBePutBackIsNamed()
    {
        {
            const ContactStore firstStart(options());
            writeFile(book() + u"/foreign-v4.vcf"_s, contactFixture(u"foreign-v4.vcf"_s));
            writeFile(book() + u"/folded-escaped-v4.vcf"_s, contactFixture(u"folded-escaped-v4.vcf"_s));
        }
        const QString first = book() + u"/folded-escaped-v4.vcf"_s;
        const QString second = book() + u"/foreign-v4.vcf"_s;
        // The first card is written; its restore fails, like the write of the second.
        int firstWrites = 0;
        ContactStoreOptions failing = options();
        failing.writeFile = [&](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
            // The count goes up only for writes to the first file. Its first write succeeds and
            // its second, the attempt to restore it, fails, as does a write to another path. A
            // final count of 2 proves that the restore was tried.
            if (path == first && ++firstWrites == 1)
                return writeFileDurably(path, bytes);
            return Failure{FileError{ENOSPC, u"No space left on device"_s}};
        };
        ContactStore store(failing);
        QVERIFY(waitForTask(store.requestAccess()));

        Contact folded = contactWithUid(store, foldedUid);
        folded.jobTitle = u"Conductor"_s;
        Contact foreign = contactWithUid(store, foreignUid);
        foreign.jobTitle = u"Potter"_s;
        ContactSaveRequest request;
        request.updateContact(folded);
        request.updateContact(foreign);
        const auto saved = store.execute(request);
        QVERIFY(!saved);
        // The error's path is the file whose write failed first. The file that could not be
        // restored is named in the detail and in the description, so the user learns about both.
        QCOMPARE(saved.error().path, second);
        QCOMPARE(firstWrites, 2);
        QVERIFY2(saved.error().detail.contains(first + u" could not be restored: No space left on device"_s),
                 qPrintable(saved.error().detail));
        QVERIFY(saved.error().description().contains(first));
        // The first card still holds the new job title. The request failed and yet this file has
        // changed, which is why the message has to name it.
        QVERIFY(fileBytes(first).contains("Conductor"));
    }

    void renamesAndRemovalsReachTheDisk()
    {
        // The recorder is one instance for the whole program, so syncs and failures from earlier
        // tests have to be cleared first.
        FsyncRecorder::instance().clear();
        const auto store = openStoreWith({u"foreign-v4.vcf"_s});
        // The first start's account, renamed into the root from its staging folder.
        QVERIFY(FsyncRecorder::instance().syncedPaths().contains(canonical(root())));

        FsyncRecorder::instance().clear();
        ContactSaveRequest removal;
        removal.deleteContact(contactWithUid(*store, foreignUid));
        QVERIFY(store->execute(removal));
        // An exact list: a removal syncs the folder that held the file and nothing else. For the
        // first start above, contains is used because other writes sync paths as well.
        QCOMPARE(FsyncRecorder::instance().syncedPaths(), QStringList{canonical(book())});

        // A removal that cannot be made durable is undone.
        writeFile(book() + u"/foreign-v4.vcf"_s, contactFixture(u"foreign-v4.vcf"_s));
        // Set after the card has been written, because that write goes to the same folder. The
        // removal takes the file away, fails to sync the folder and has to put the card back with
        // the same bytes.
        FsyncRecorder::instance().failFor(canonical(book()));
        ContactSaveRequest again;
        again.deleteContact(contactWithUid(*store, foreignUid));
        const auto failed = store->execute(again);
        QVERIFY(!failed);
        QCOMPARE(failed.error().path, book() + u"/foreign-v4.vcf"_s);
        QCOMPARE(fileBytes(book() + u"/foreign-v4.vcf"_s), contactFixture(u"foreign-v4.vcf"_s));
        FsyncRecorder::instance().clear();

        // A first start whose account cannot be made durable says so.
        m_dir = std::make_unique<QTemporaryDir>();
        // The folder has to exist before canonical() is called, or the failure would be set for an
        // empty path. It has no account in it, so the store still treats this as a first start.
        QVERIFY(QDir().mkpath(root()));
        FsyncRecorder::instance().failFor(canonical(root()));
        // Opening succeeds and access is granted. That the account could not be made durable is
        // told only through issues(), as NotCreated.
        const auto unsynced = openStore();
        FsyncRecorder::instance().clear();
        QCOMPARE(unsynced->issues().size(), 1);
        QCOMPARE(unsynced->issues().first().reason, ContactFileIssue::Reason::NotCreated);
    }

    void readsAndSavesFromAnotherThread()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s});
        QSignalSpy changes(store.get(), &ContactStore::changed);
        QString added;
        int read = 0;
        // The test macros would only leave this lambda, so the worker hands its results out
        // through read and added. An empty added means that the save failed, and the lookup after
        // join() then finds no contact. The variables are read only after join(), so they need no
        // lock.
        std::thread worker([&] {
            read = int(store->contacts().size());
            ContactSaveRequest request;
            added = request.addContact({}, store->defaultContainerIdentifier());
            if (!store->execute(request))
                added.clear();
        });
        worker.join();
        QCOMPARE(read, 1);
        QVERIFY(store->contact(added));
        // The main thread's event loop has not run since the worker started, so the signal is
        // still to come and wait() can catch it.
        QVERIFY(changes.wait(5000));
    }

    void signalsChangesOfTheTree()
    {
        const auto store = openStore();
        QSignalSpy changes(store.get(), &ContactStore::changed);

        ContactSaveRequest request;
        // The store's own save is signalled like a change by another program, and once. The counts
        // in the rest of this test build on each other, so a step added in between shifts the
        // numbers after it.
        request.addContact({}, bookIdentifier(*store));
        QVERIFY(store->execute(request));
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 1);

        // Another program adds files in a burst: one signal.
        for (int i = 0; i < 5; ++i)
            writeFile(book() + u"/other-%1.vcf"_s.arg(i), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nEND:VCARD\r\n");
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 2);
        // wait() returns at the first signal, so the count of 2 alone does not rule out a late
        // one. A quiet period of 300 ms does.
        QVERIFY(!changes.wait(300));

        // ... or writes into a file in place.
        QFile file(book() + u"/other-0.vcf"_s);
        // Opened and appended to directly, not through writeFile, which replaces a file by a
        // rename. This way the folder's list of names stays the same and only the content of the
        // file changes.
        QVERIFY(file.open(QIODevice::Append));
        file.write("\r\n");
        file.close();
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 3);

        // A description file rewritten in place (a new name of the book).
        QFile displayName(book() + u"/displayname"_s);
        QVERIFY(displayName.open(QIODevice::WriteOnly | QIODevice::Truncate));
        displayName.write("Friends");
        displayName.close();
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 4);

        // A book made by another program is watched from its first change on: a card written
        // into it later in place is seen as well.
        const QString other = root() + u"/local/other"_s;
        QVERIFY(QDir().mkpath(other));
        // The new folder and its first card are made together and must count as one change. From
        // then on the folder has to be watched itself, or the append below would go unseen.
        writeFile(other + u"/first.vcf"_s, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:first\r\nEND:VCARD\r\n");
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 5);
        QFile first(other + u"/first.vcf"_s);
        QVERIFY(first.open(QIODevice::Append));
        first.write("\r\n");
        first.close();
        QVERIFY(changes.wait(5000));
        QCOMPARE(changes.count(), 6);
    }

    // One watch per folder, none per card: a large tree must not take one watch per file.
    void watchesFoldersOnly()
    {
        const auto store = openStoreWith({u"foreign-v4.vcf"_s, u"grouped-v3.vcf"_s});
        // A second tree over the same root, asked directly for its folders. The list has three
        // entries, the root, the account and the book, and would have five if the two cards were
        // watched too.
        ContactTree tree(root());
        QCOMPARE(tree.refresh()->watchedFolders, (QStringList{root(), root() + u"/local"_s, book()}));
    }
};

// Provides main(). The .moc file has to be included here because the class with Q_OBJECT is
// declared in this source file and not in a header.
TALVOR_TEST_MAIN(ContactStoreTest)
#include "tst_contactstore.moc"
