/*
 * Tests the contact editor against a real contacts service working on a temporary address book
 * with one card, "ben". A test creates the service, then an editor for a contact identifier, and
 * must load before it edits. Changes go in through setFields() and out through save(); the results
 * are compared with the editor's fields, the service's entry or the file itself. The cases cover a
 * contact that cannot be edited, a normal save, typing during a save, and a conflict with another
 * writer.
 */
#include "contacts/ContactEditorModel.h"
#include "core/async/BlockingWait.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using State = ContactEditorModel::State;

class ContactEditorModelTest : public QObject {
    Q_OBJECT

private:
    // Owns the current test's tree; init() replaces it, which removes the one before.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->path() + u"/contacts"_s; }
    // Makes a new FixtureBook on each call. That is fine for looking up paths and identifiers,
    // because the identifier depends on the names and existing cards are not touched.
    FixtureBook book() const { return FixtureBook(root(), u"local"_s, u"default"_s); }
    QString benFile() const { return book().path() + u"/ben.vcf"_s; }

    // The authorizer answers at once with the given status, so no prompt is involved. The access
    // file lies next to the contacts root, not inside it.
    ContactStoreOptions options(ContactAuthorizationStatus answer = ContactAuthorizationStatus::FullAccess)
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        options.authorizer = [answer]() -> QCoro::Task<ContactAuthorizationStatus> { co_return answer; };
        return options;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so edits from one case do
    // not reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        book().add({u"ben"_s, u"Ben"_s, u"Okafor"_s, {u"ben@example.org"_s}, {u"030 555 12"_s}, {}, {}, {}, {}});
    }

    // In the "no access" row the contact does exist, so the refusal and not a missing card must
    // decide the state. The "missing" row is the reverse: access is granted but no card has that
    // uid.
    void showsWhyThereIsNothingToEdit_data()
    {
        QTest::addColumn<ContactAuthorizationStatus>("answer");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<State>("state");
        QTest::newRow("ready") << ContactAuthorizationStatus::FullAccess << u"ben"_s << State::Ready;
        QTest::newRow("missing") << ContactAuthorizationStatus::FullAccess << u"nobody"_s << State::Missing;
        QTest::newRow("no access") << ContactAuthorizationStatus::Denied << u"ben"_s << State::NoAccess;
    }

    void showsWhyThereIsNothingToEdit()
    {
        QFETCH(ContactAuthorizationStatus, answer);
        QFETCH(QString, uid);
        QFETCH(State, state);
        ContactsService service(options(answer));
        ContactEditorModel editor(service, book().contactID(uid));
        // Creating the editor does not load anything yet; the state leaves Loading through load().
        QCOMPARE(editor.state(), State::Loading);
        waitForTask(editor.load());
        QCOMPARE(editor.state(), state);
        QVERIFY(!editor.hasChanges());
        if (state == State::Ready)
            QCOMPARE(editor.fields().givenName, u"Ben"_s);
    }

    // Uses untidy input on purpose to show that a save cleans it and that the editor then shows
    // the cleaned version.
    void savesEditsAndTellsTheCaller()
    {
        ContactsService service(options());
        int changes = 0;
        ContactEditorModel editor(service, book().contactID(u"ben"_s), [&changes] { ++changes; });
        waitForTask(editor.load());

        ContactFields fields = editor.fields();
        fields.jobTitle = u" Carpenter "_s;
        // A value of blanks stands for an emptied row. The save drops it, so the list of emails
        // ends up empty.
        fields.emails.first().value = u"  "_s;
        fields.phones.append({{}, std::nullopt, u"+49 170 555 0000"_s});
        editor.setFields(fields);
        QVERIFY(editor.hasChanges());
        QVERIFY(waitForTask(editor.save()));
        // One call in total: loading and setFields() do not count as changes for the caller.
        QCOMPARE(changes, 1);
        QVERIFY(!editor.hasChanges());
        QVERIFY(!editor.messageIsError());
        QCOMPARE(editor.fields().jobTitle, u"Carpenter"_s);
        QVERIFY(editor.fields().emails.isEmpty());
        // The phone from init() plus the one appended above.
        QCOMPARE(editor.fields().phones.size(), 2);
        // The service's entry is updated as well, with the job title as subtitle.
        QCOMPARE(service.entry(book().contactID(u"ben"_s))->subtitle(), u"Carpenter"_s);

        // Saved over the contact it read back: a second edit goes through too.
        fields = editor.fields();
        fields.familyName = u"Okafor-Lind"_s;
        editor.setFields(fields);
        QVERIFY(waitForTask(editor.save()));
        QCOMPARE(service.entry(book().contactID(u"ben"_s))->name, u"Ben Okafor-Lind"_s);
    }

    void keepsWhatIsTypedWhileASaveRuns()
    {
        ContactsService service(options());
        ContactEditorModel editor(service, book().contactID(u"ben"_s));
        waitForTask(editor.load());
        ContactFields fields = editor.fields();
        fields.jobTitle = u"Carpenter"_s;
        editor.setFields(fields);
        // The task begins to run here and is kept without waiting. Since the test blocks on it
        // later, the edit below arrives while the save is still under way.
        QCoro::Task<bool> saving = editor.save();
        QVERIFY(editor.saving());
        fields.familyName = u"Okafor-Lind"_s;
        editor.setFields(fields);

        QVERIFY(waitForTask(saving));
        // The save covers the fields as they were when it started, so the store has the job title
        // but not yet the new family name.
        QCOMPARE(service.entry(book().contactID(u"ben"_s))->jobTitle, u"Carpenter"_s);
        QCOMPARE(editor.fields().jobTitle, u"Carpenter"_s);
        QCOMPARE(editor.fields().familyName, u"Okafor-Lind"_s);
        // The family name differs from what was saved. Replacing the fields with the stored
        // contact after the save would lose it and make this false.
        QVERIFY(editor.hasChanges());
        QVERIFY(waitForTask(editor.save()));
        QCOMPARE(service.entry(book().contactID(u"ben"_s))->name, u"Ben Okafor-Lind"_s);
    }

    void keepsTheEditsWhenAnotherProgramChangedTheContact()
    {
        ContactsService service(options());
        int changes = 0;
        ContactEditorModel editor(service, book().contactID(u"ben"_s), [&changes] { ++changes; });
        waitForTask(editor.load());
        // Same uid, so this overwrites ben.vcf after the editor has read it, as another program
        // would.
        book().add({u"ben"_s, u"Benjamin"_s, u"Okafor"_s, {u"ben@example.org"_s}, {u"030 555 12"_s}, {}, {}, {}, {}});
        // Kept to compare byte for byte after the refused save.
        const QByteArray theirs = [this] {
            QFile file(benFile());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();

        ContactFields fields = editor.fields();
        fields.organization = u"Lind & Okafor"_s;
        editor.setFields(fields);
        // The save must notice that the card is no longer the one it loaded and return false. The
        // typed organization stays in the editor, and the caller is not told of a change.
        QVERIFY(!waitForTask(editor.save()));
        QCOMPARE(changes, 0);
        QVERIFY(editor.conflict());
        QVERIFY(editor.messageIsError());
        QCOMPARE(editor.fields().organization, u"Lind & Okafor"_s);
        QFile file(benFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal bytes prove that the refused save wrote nothing over the other program's version.
        QCOMPARE(file.readAll(), theirs);

        // Reloading settles the conflict in favour of the file: "Benjamin" comes in and the
        // unsaved organization is given up, so there is nothing left to save.
        waitForTask(editor.reload());
        QVERIFY(!editor.conflict());
        QCOMPARE(editor.fields().givenName, u"Benjamin"_s);
        QCOMPARE(editor.fields().organization, QString());
        QVERIFY(!editor.hasChanges());
    }
};

TALVOR_TEST_MAIN(ContactEditorModelTest)
#include "tst_contacteditormodel.moc"
