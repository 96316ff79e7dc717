/*
 * Drives the contact widgets over a contacts tree and a links file in a temporary directory, then
 * checks what they show and what reaches the service or the links model. init() writes six
 * contacts to disk, and open() builds the service and the links model over that directory, so a
 * contact added before open() is part of the first load. The widgets take the service and the
 * links model by reference and live on the test function's stack, so they are gone before
 * cleanup() drops both. Work that ends later, such as a save or a link write, is awaited with QTRY
 * checks that keep the event loop running. Tests with a scheme column run once per row and save a
 * screenshot.
 */
#include "contacts/view/ContactCardSheet.h"
#include "contacts/view/ContactEditor.h"
#include "contacts/view/ContactMiniAvatar.h"
#include "contacts/view/ContactsSidebar.h"
#include "contacts/view/TaskContactPicker.h"
#include "core/async/BlockingWait.h"
#include "links/model/LinksViewModel.h"
#include "localization/Localization.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Draws a head and shoulders and returns them as PNG bytes, the form in which init() hands a photo
// to the fixture.
QByteArray portrait(QColor color)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(color.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(30, 16, 36, 36));
    // This ellipse spans y 58 to 118 on an image 96 pixels high, so its lower part is cut off and
    // the rest reads as shoulders.
    painter.drawEllipse(QRect(14, 58, 68, 60));
    // The painter is ended by hand; otherwise it would stay active on the image until the function
    // returns, while save() already reads the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shows the widget on a window background of the scheme, as a window shows it.
void present(QWidget &widget)
{
    widget.setAutoFillBackground(true);
    widget.show();
    // QVERIFY returns from this helper alone, so after a timeout the test counts as failed but the
    // caller's next lines still run.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

class ContactViewsTest : public QObject {
    Q_OBJECT

private:
    // Holds the contacts tree, the access file and the links file. It outlives the service and the
    // links model of a test: cleanup() resets those two, and the next init() replaces the
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ContactsService> m_service;
    std::unique_ptr<LinksViewModel> m_links;
    // Picks whose link write has ended; a test waits for them before the links model goes.
    int m_linksWritten = 0;

    // The fixture book and the service options both take their path from here, so the service
    // reads the tree the fixture writes.
    QString root() const { return m_dir->path() + u"/contacts"_s; }
    // Builds a new book for each call. The contact ids the tests compare therefore rest on the
    // path, the two names and the contact's key, not on a kept object.
    FixtureBook book() const { return FixtureBook(root(), u"local"_s, u"default"_s); }

    // Builds the service and the links model and waits for both to load, so a test can read lists
    // right after it. The answer stands in for the user's reply to the access question.
    void open(ContactAuthorizationStatus answer = ContactAuthorizationStatus::FullAccess)
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        // The answer is captured by value, so the callable does not refer to the parameter of
        // open() once that has returned.
        options.authorizer = [answer]() -> QCoro::Task<ContactAuthorizationStatus> { co_return answer; };
        m_service = std::make_unique<ContactsService>(options);
        m_links = std::make_unique<LinksViewModel>(std::make_unique<LinkStore>(m_dir->path() + u"/links.json"_s));
        waitForTask(m_links->reload());
        waitForTask(m_service->load());
    }

    // Gives the picker its way to write a link: a reminder to contact link with a fresh UUID and
    // the contact's name as metadata. After the await the coroutine still reaches the test object
    // through the lambda, so the lambda must outlive the write.
    TaskContactPickerModel::LinkToReminder linker()
    {
        return [this](ContextDrag drag, QString reminderID) -> QCoro::Task<bool> {
            // The drag must hold a contact, or std::get throws. The reference stays valid across
            // the await because drag is a by-value parameter and so lives in the coroutine frame.
            const auto &contact = std::get<ContextDrag::Contact>(drag.value);
            QCoro::Task<bool> adding = m_links->add({QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                     LinkObjectType::Reminder, reminderID, LinkObjectType::Contact,
                                                     contact.id, Date(), {{u"name"_s, contact.name}}});
            const bool added = co_await adding;
            // Counted whether or not the link was added, so a wait on the counter also ends after
            // a refused write.
            ++m_linksWritten;
            co_return added;
        };
    }

private Q_SLOTS:
    void init()
    {
        // The language belongs to a shared object, so it is set again for each test instead of
        // relying on what ran before.
        Localization::shared().setLanguage(Localization::Language::English);
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        m_linksWritten = 0;
        const FixtureBook people = book();
        people.add({u"1"_s, u"Ana"_s, u"Kowalski"_s, {u"ana@studio.example"_s, u"ana@home.example"_s},
                    {u"+48 22 555 0101"_s}, u"Kowalski Studio"_s, u"Interaction designer"_s,
                    portrait(QColor(58, 123, 213)), {}});
        // The extra lines give Ben a second number, and the item1 prefix ties the label to it. The
        // editor shows the plain number as phone row 0 and this one as row 1.
        people.add({u"2"_s, u"Ben"_s, u"Okafor"_s, {u"ben@okafor.example"_s}, {u"+234 803 555 0142"_s}, {}, {}, {},
                    {u"item1.TEL:+234 1 555 0100"_s, u"item1.X-ABLabel:<b>Front</b> desk"_s}});
        // Markup and an ampersand in the name show whether a view prints names as written or
        // renders them.
        people.add({u"3"_s, u"<b>Eve</b>"_s, u"& Co"_s, {u"eve@example.org"_s}, {}, {}, {}, {}, {}});
        people.add({u"4"_s, u"Carla"_s, u"Mendes"_s, {u"carla.m@example.org"_s}, {}, {}, {}, portrait(QColor(52, 199, 89)), {}});
        people.add({u"5"_s, u"Dmitri"_s, u"Volkov"_s, {u"dmitri@example.org"_s}, {}, u"Northwind"_s, {}, {}, {}});
        // With no given or family name, the organization serves as the name, and its leading digit
        // puts it under the # heading of the sidebar.
        people.add({u"6"_s, {}, {}, {}, {u"+1 800 555 0199"_s}, u"1st Street Bakery"_s, {}, {}, {}});
    }

    void cleanup()
    {
        // QtTest calls cleanup() after a failed test as well, so the next init() does not meet a
        // service that still works on the old tree.
        m_service.reset();
        m_links.reset();
    }

    void sidebarBesideTheEditor_data() { addSchemeRows(); }

    void sidebarBesideTheEditor()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        open();
        QWidget window;
        window.resize(900, 600);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *sidebar = new ContactsSidebar(*m_service, &window);
        sidebar->setFixedWidth(220);
        row->addWidget(sidebar);
        QWidget *detail = new QWidget(&window);
        auto *detailLayout = new QVBoxLayout(detail);
        row->addWidget(detail, 1);
        ContactEditor *editor = nullptr;
        // The detail widget is the context object, so the connection ends with it. The former
        // editor is deleted before the new one joins the layout; on the first selection the
        // pointer is null and delete does nothing. A child created after its window is visible
        // starts hidden, hence the call to show().
        connect(&sidebar->model(), &ContactsSidebarModel::selectedContactIDChanged, detail, [&] {
            delete editor;
            editor = new ContactEditor(*m_service, *sidebar->model().selectedContactID(), {}, [] {}, detail);
            detailLayout->addWidget(editor);
            editor->show();
        });
        present(window);

        auto *list = sidebar->findChild<QListWidget *>(u"contacts.sidebar.list"_s);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->item(i)->text());
        QCOMPARE(shown, (QStringList{u"#"_s, u"1st Street Bakery"_s, u"<b>Eve</b> & Co"_s, u"A"_s,
                                     u"Ana Kowalski"_s, u"B"_s, u"Ben Okafor"_s, u"C"_s, u"Carla Mendes"_s, u"D"_s,
                                     u"Dmitri Volkov"_s}));
        // Headings take up rows too: six contacts and five headings make eleven, and index 6 is
        // Ben, after the B heading at 5.
        list->setCurrentRow(6);
        QCOMPARE(sidebar->model().selectedContactID(), book().contactID(u"2"_s));
        QVERIFY(editor);
        // The editor loads its contact asynchronously, so its fields are read once the state is
        // Ready.
        QTRY_COMPARE(editor->model().state(), ContactEditorModel::State::Ready);
        QCOMPARE(editor->findChild<QLineEdit *>(u"contacts.editor.givenName"_s)->text(), u"Ben"_s);
        QCOMPARE(editor->findChild<QLineEdit *>(u"contacts.editor.phone.1"_s)->text(), u"+234 1 555 0100"_s);
        // A label of the user's own is shown as it is written, markup and all.
        const QList<QLabel *> labels = editor->findChildren<QLabel *>();
        QVERIFY(std::all_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return label->textFormat() == Qt::PlainText; }));
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return shownToolTip(label->toolTip()) == u"<b>Front</b> desk"_s; }));
        QVERIFY(editor->findChild<QToolButton *>(u"contacts.editor.close"_s));

        auto *save = editor->findChild<QPushButton *>(u"contacts.editor.save"_s);
        // Save is off while nothing has changed; typing a job title turns it on.
        QVERIFY(!save->isEnabled());
        auto *jobTitle = editor->findChild<QLineEdit *>(u"contacts.editor.jobTitle"_s);
        QTest::keyClicks(jobTitle, u"Architect"_s);
        QVERIFY(save->isEnabled());
        // The new editor's layout is applied by posted events.
        QCoreApplication::processEvents();
        saveScreen(window, u"contacts-sidebar-editor"_s, scheme);
        save->click();
        // The result is read back from the service rather than from the field, so this waits until
        // the save has reached the contact.
        QTRY_COMPARE(m_service->entry(book().contactID(u"2"_s))->jobTitle, u"Architect"_s);

        sidebar->findChild<QLineEdit *>(u"contacts.sidebar.search"_s)->setText(u"volk"_s);
        // One match and its heading make two rows, so the contact is at index 1. The lower-case
        // query finds Volkov, so case does not count.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), u"Dmitri Volkov"_s);
    }

    void pickerMarksLinkedContacts_data() { addSchemeRows(); }

    void pickerMarksLinkedContacts()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        open();
        // Carla is linked to R1 before the picker exists, so her row must be marked from the
        // start.
        QVERIFY(waitForTask(m_links->add({u"L1"_s, LinkObjectType::Reminder, u"R1"_s, LinkObjectType::Contact,
                                          book().contactID(u"4"_s), Date(), {}})));
        TaskContactPicker picker(*m_service, *m_links, u"R1"_s, linker());
        present(picker);
        QCOMPARE(picker.size(), QSize(300, 360));

        TaskContactPickerList *list = picker.list();
        // Unlike the sidebar, the picker has no heading rows: six contacts give six rows.
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->item(2)->text(), u"<b>Eve</b> & Co"_s);
        // This overload finds a row by contact id. A linked contact is told by its missing enabled
        // flag.
        QListWidgetItem *carla = list->item(book().contactID(u"4"_s));
        QVERIFY(carla && !(carla->flags() & Qt::ItemIsEnabled));
        QVERIFY(!picker.findChild<QWidget *>(u"contacts.picker.noAccess"_s)->isVisible());
        saveScreen(picker, u"contacts-picker"_s, scheme);

        // A click links the contact; the picker stays open and marks it.
        const QRect ana = list->visualItemRect(list->item(book().contactID(u"1"_s)));
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ana.center());
        QTRY_COMPARE(m_linksWritten, 1);
        // The row is looked up again on every poll, so the check holds no item pointer that a
        // refill of the list could leave dangling.
        QTRY_VERIFY(!(list->item(book().contactID(u"1"_s))->flags() & Qt::ItemIsEnabled));
        QVERIFY(picker.isVisible());
        // A click on a linked contact links nothing more.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(book().contactID(u"4"_s))).center());
        // The two links are L1 from the start and the one to Ana.
        QCOMPARE(m_links->outgoingLinks(LinkObjectType::Reminder, u"R1"_s).size(), 2);

        // Every row drags out as the contact.
        const std::unique_ptr<QMimeData> dragged(TaskContactPickerList::dragData(*list->item(book().contactID(u"2"_s))));
        const auto payload = DragPayload::read<ContextDrag>(*dragged, list);
        QVERIFY(payload);
        QCOMPARE(std::get<ContextDrag::Contact>(payload->value).name, u"Ben Okafor"_s);

        // The text @okafor occurs in no name, just in Ben's address, so the single row shows that
        // the search covers e-mail.
        picker.findChild<QLineEdit *>(u"contacts.picker.search"_s)->setText(u"@okafor"_s);
        QCOMPARE(list->count(), 1);
    }

    void pickerWithoutAccess()
    {
        applyScheme(Scheme::Light);
        // The six contacts are on disk here too; the denied answer alone empties the list and
        // brings up the notice.
        open(ContactAuthorizationStatus::Denied);
        TaskContactPicker picker(*m_service, *m_links, u"R1"_s, linker());
        present(picker);
        QCOMPARE(picker.list()->count(), 0);
        QVERIFY(picker.findChild<QWidget *>(u"contacts.picker.noAccess"_s)->isVisible());
        saveScreen(picker, u"contacts-picker-noaccess"_s, Scheme::Light);
    }

    void cardSheet_data() { addSchemeRows(); }

    void cardSheet()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        open();
        // Declared before the sheet, because the callback refers to it and the sheet is destroyed
        // first.
        int dismissed = 0;
        ContactCardSheet sheet(*m_service, book().contactID(u"1"_s), [&dismissed] { ++dismissed; });
        present(sheet);
        QCOMPARE(sheet.size(), QSize(460, 560));
        QTRY_COMPARE(sheet.editor()->model().state(), ContactEditorModel::State::Ready);
        // The sheet has a close button of its own, so its editor goes without the one that the
        // editor beside the sidebar shows.
        QVERIFY(!sheet.editor()->findChild<QToolButton *>(u"contacts.editor.close"_s));
        saveScreen(sheet, u"contacts-cardsheet"_s, scheme);

        // Typed text does not carry over to another contact.
        QTest::keyClicks(sheet.editor()->findChild<QLineEdit *>(u"contacts.editor.organization"_s), u" GmbH"_s);
        // Contact 1 now has unsaved text in its organization field. After the switch the field
        // must read Northwind, and the editor is asked for again instead of being kept in a
        // pointer.
        sheet.setContactIdentifier(book().contactID(u"5"_s));
        QTRY_COMPARE(sheet.editor()->model().state(), ContactEditorModel::State::Ready);
        QCOMPARE(sheet.editor()->findChild<QLineEdit *>(u"contacts.editor.organization"_s)->text(), u"Northwind"_s);

        // The callback just counts and leaves the sheet open, so one sheet can report both ways
        // out: Escape in a field makes 1, the close button makes 2.
        QTest::keyClick(sheet.editor()->findChild<QLineEdit *>(u"contacts.editor.givenName"_s), Qt::Key_Escape);
        QCOMPARE(dismissed, 1);
        sheet.findChild<QToolButton *>(u"contacts.cardSheet.close"_s)->click();
        QCOMPARE(dismissed, 2);
    }

    // A contact read again, with as many numbers as before but labelled otherwise by another
    // program, shows each number beside its own label.
    void editorShowsTheLabelsOfTheContactReadAgain()
    {
        applyScheme(Scheme::Light);
        open();
        ContactEditor editor(*m_service, book().contactID(u"2"_s), {}, [] {});
        present(editor);
        QTRY_COMPARE(editor.model().state(), ContactEditorModel::State::Ready);
        // Goes from the number's field to its parent, the row widget, and reads the tooltip of the
        // label found there. The row must exist, or the null field is dereferenced.
        const auto labelOfRow = [&editor](int row) {
            QWidget *line = editor.findChild<QLineEdit *>(u"contacts.editor.phone.%1"_s.arg(row))->parentWidget();
            return shownToolTip(line->findChild<QLabel *>()->toolTip());
        };
        QCOMPARE(labelOfRow(0), u"mobile"_s);
        QCOMPARE(labelOfRow(1), u"<b>Front</b> desk"_s);

        // Adding under the same key rewrites Ben's card on disk, past the service. The numbers and
        // their order stay; row 0 goes from mobile to Reception and row 1 from the custom label to
        // home.
        book().add({u"2"_s, u"Ben"_s, u"Okafor"_s, {u"ben@okafor.example"_s}, {}, {}, {}, {},
                    {u"item1.TEL:+234 803 555 0142"_s, u"item1.X-ABLabel:Reception"_s, u"TEL;TYPE=HOME:+234 1 555 0100"_s}});
        waitForTask(editor.model().reload());
        QCOMPARE(editor.findChild<QLineEdit *>(u"contacts.editor.phone.1"_s)->text(), u"+234 1 555 0100"_s);
        QCOMPARE(labelOfRow(0), u"Reception"_s);
        QCOMPARE(labelOfRow(1), u"home"_s);
    }

    void sidebarToolTipsShowTheSubtitleAsWritten()
    {
        applyScheme(Scheme::Light);
        // Added before open(), so the first load includes it. With no organization, the job title
        // alone makes up the subtitle.
        book().add({u"7"_s, u"Zed"_s, u"Quill"_s, {u"zed@example.org"_s}, {}, {}, u"<i>Head</i> of design"_s, {}, {}});
        open();
        ContactsSidebar sidebar(*m_service);
        auto *list = sidebar.findChild<QListWidget *>(u"contacts.sidebar.list"_s);
        const QList<QListWidgetItem *> rows = list->findItems(u"Zed Quill"_s, Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(shownToolTip(rows.first()->toolTip()), u"<i>Head</i> of design"_s);
    }

    void avatars_data() { addSchemeRows(); }

    void avatars()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        open();
        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        QList<ContactMiniAvatar *> avatars;
        for (const ContactEntry &contact : m_service->contacts()) {
            avatars.append(new ContactMiniAvatar(*m_service, contact, 26, &strip));
            row->addWidget(avatars.constLast());
        }
        present(strip);
        QCOMPARE(avatars.size(), 6);
        // Just Ana and Carla have portraits. They stand at 0 and 3, the places in which init()
        // adds them.
        QVERIFY(avatars.at(0)->showsImage());
        QVERIFY(!avatars.at(1)->showsImage());
        QVERIFY(avatars.at(3)->showsImage());
        QCOMPARE(avatars.at(0)->size(), QSize(26, 26));
        saveScreen(strip, u"contacts-avatars"_s, scheme);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TALVOR_TEST_MAIN(ContactViewsTest)
#include "tst_contactviews.moc"
