/*
 * Runs two contact lists, a picker that links contacts to a task and a sidebar that groups them by
 * letter, against a real ContactsService over a small tree of cards. init() writes the cards, then
 * each test calls open() to build the service and the link list on that tree, and only then makes
 * its model, which keeps using both. Results are flattened to strings, so one comparison covers
 * order, filtering and link marks. The two lists search differently, and the tables pin those
 * differences down.
 */
#include "contacts/ContactsSidebarModel.h"
#include "contacts/TaskContactPickerModel.h"
#include "core/async/BlockingWait.h"
#include "links/model/LinksViewModel.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A linked row gets " ✓" after its name, so "Ana Kowalski ✓" checks the name, the place in the
// list and the mark at once.
QStringList rowNames(const QList<TaskContactPickerModel::Row> &rows)
{
    QStringList names;
    for (const auto &row : rows)
        names.append(row.contact.name + (row.linked ? u" ✓"_s : QString()));
    return names;
}

// One string per section, title first: the section O holding Olaf becomes "O: Olaf", and several
// names are joined by commas.
QStringList sectionTexts(const QList<ContactSection> &sections)
{
    QStringList texts;
    for (const ContactSection &section : sections) {
        QStringList names;
        for (const ContactEntry &entry : section.contacts)
            names.append(entry.name);
        texts.append(section.title + u": "_s + names.join(u", "_s));
    }
    return texts;
}

} // namespace

// The two lists that pick contacts: the task contact picker and the contacts sidebar.
class ContactPickersTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ContactsService> m_service;
    std::unique_ptr<LinksViewModel> m_links;

    QString root() const { return m_dir->path() + u"/contacts"_s; }
    FixtureBook book() const { return FixtureBook(root(), u"local"_s, u"default"_s); }

    ContactStoreOptions options(ContactAuthorizationStatus answer)
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        // The answer is captured by value because the service calls this later, when options() has
        // long returned.
        options.authorizer = [answer]() -> QCoro::Task<ContactAuthorizationStatus> { co_return answer; };
        return options;
    }

    TaskContactPickerModel::LinkToReminder linker()
    {
        // Makes the link from the reminder to the dragged contact under a fresh UUID. It captures
        // this and looks up m_links when called, so open() has to have run by then. A drag holding
        // something other than a contact makes std::get throw.
        return [this](ContextDrag drag, QString reminderID) -> QCoro::Task<bool> {
            const auto &contact = std::get<ContextDrag::Contact>(drag.value);
            ObjectLink link{QUuid::createUuid().toString(QUuid::WithoutBraces), LinkObjectType::Reminder, reminderID,
                            LinkObjectType::Contact, contact.id, Date(), {{u"name"_s, contact.name}}};
            QCoro::Task<bool> adding = m_links->add(link);
            co_return co_await adding;
        };
    }

    void open(ContactAuthorizationStatus answer = ContactAuthorizationStatus::FullAccess)
    {
        m_service = std::make_unique<ContactsService>(options(answer));
        m_links = std::make_unique<LinksViewModel>(std::make_unique<LinkStore>(m_dir->path() + u"/links.json"_s));
        // The stored links are read to the end here, so a model made after open() starts from a
        // finished link list.
        waitForTask(m_links->reload());
    }

private Q_SLOTS:
    void init()
    {
        // The folder has to exist before book() is called, since root() takes its path from m_dir.
        // The names below are picked for their edge cases: a lower-case first letter with a
        // diaeresis, an organisation beginning with a digit, and a person without a family name.
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        const FixtureBook people = book();
        people.add({u"1"_s, u"zoë"_s, u"Adler"_s, {u"zoe@Adler.example"_s}, {u"+43 555 10"_s}, {}, {}, {}, {}});
        people.add({u"2"_s, u"Ana"_s, u"Kowalski"_s, {u"ana@studio.example"_s}, {}, {}, {}, {}, {}});
        people.add({u"3"_s, {}, {}, {}, {}, u"1st Street Bakery"_s, {}, {}, {}});
        people.add({u"4"_s, u"Olaf"_s, {}, {u"olaf@fjord.example"_s}, {}, {}, {}, {}, {}});
        people.add({u"5"_s, u"Ben"_s, u"Okafor"_s, {u"ben.o@work.example"_s}, {}, {}, {}, {}, {}});
    }

    void cleanup()
    {
        // The service goes while its folder still exists; the next init() replaces m_dir, and that
        // deletes the old tree.
        m_service.reset();
        m_links.reset();
    }

    void pickerFilter_data()
    {
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty: everyone, in the service's order")
            << u""_s << QStringList{u"zoë Adler"_s, u"Ana Kowalski"_s, u"1st Street Bakery"_s, u"Olaf"_s, u"Ben Okafor"_s};
        QTest::newRow("any case") << u"ZOË"_s << QStringList{u"zoë Adler"_s};
        QTest::newRow("fragment of an address only") << u"@studio"_s << QStringList{u"Ana Kowalski"_s};
        // A single letter already filters here, while the sidebar ignores a query of one letter.
        QTest::newRow("one letter") << u"Ë"_s << QStringList{u"zoë Adler"_s};
        // Zoë's number is +43 555 10, so a search that covered phones would find her.
        QTest::newRow("phone numbers are not searched") << u"555"_s << QStringList{};
        // Olaf drops out because his name is one word and his address has no space either.
        QTest::newRow("a space is a text") << u" "_s << QStringList{u"zoë Adler"_s, u"Ana Kowalski"_s, u"1st Street Bakery"_s, u"Ben Okafor"_s};
        // "Ana Kowalski" ends without a space, so the text with its trailing space is found
        // nowhere.
        QTest::newRow("not trimmed") << u"kowalski "_s << QStringList{};
    }

    void pickerFilter()
    {
        QFETCH(QString, searchText);
        QFETCH(QStringList, names);
        open();
        TaskContactPickerModel picker(*m_service, *m_links, u"R1"_s, linker());
        waitForTask(picker.load());
        picker.setSearchText(searchText);
        QCOMPARE(rowNames(picker.rows()), names);
    }

    void pickerMarksLinkedContactsAndPicksOthers()
    {
        open();
        TaskContactPickerModel picker(*m_service, *m_links, u"R1"_s, linker());
        QVERIFY(!picker.showsNoAccess());
        waitForTask(picker.load());
        // A link stored from the contact to the task counts as well.
        ObjectLink reverse{u"L0"_s, LinkObjectType::Contact, book().contactID(u"2"_s), LinkObjectType::Reminder,
                           u"R1"_s, Date(), {}};
        QVERIFY(waitForTask(m_links->add(reverse)));
        // The filter leaves out only "1st Street Bakery", which has no "o". Ana is marked although
        // her link was added after the picker had loaded.
        picker.setSearchText(u"o"_s);
        QCOMPARE(rowNames(picker.rows()), (QStringList{u"zoë Adler"_s, u"Ana Kowalski ✓"_s, u"Olaf"_s, u"Ben Okafor"_s}));

        // Picking a contact that is already linked reports false and adds no second link.
        QVERIFY(!waitForTask(picker.pick(book().contactID(u"2"_s))));
        // A second pick while the first runs links nothing more.
        QCoro::Task<bool> first = picker.pick(book().contactID(u"5"_s));
        QVERIFY(!waitForTask(picker.pick(book().contactID(u"5"_s))));
        QVERIFY(waitForTask(first));
        QCOMPARE(rowNames(picker.rows()), (QStringList{u"zoë Adler"_s, u"Ana Kowalski ✓"_s, u"Olaf"_s, u"Ben Okafor ✓"_s}));
        // The two are Ben's new link and Ana's, which is stored the other way round but still
        // counts from the reminder's side. If both picks of Ben had gone through there would be
        // three.
        QCOMPARE(m_links->outgoingLinks(LinkObjectType::Reminder, u"R1"_s).size(), 2);
        // Another task's picker sees its own links only.
        TaskContactPickerModel other(*m_service, *m_links, u"R2"_s, linker());
        QCOMPARE(rowNames(other.rows()).filter(u"✓"_s), QStringList{});
    }

    void pickerTellsOfMissingAccessOnceLoaded()
    {
        open(ContactAuthorizationStatus::Denied);
        TaskContactPickerModel picker(*m_service, *m_links, u"R1"_s, linker());
        QSignalSpy rowsChanged(&picker, &TaskContactPickerModel::rowsChanged);
        // Before loading the answer is not known yet, so the picker must not claim that access is
        // missing.
        QVERIFY(!picker.showsNoAccess());
        waitForTask(picker.load());
        QVERIFY(picker.showsNoAccess());
        QVERIFY(picker.rows().isEmpty());
        // The signal comes although the list was empty before and stays empty, so a view that
        // redraws on it also picks up the missing access.
        QVERIFY(!rowsChanged.isEmpty());
    }

    void sidebarGroupsByLetterAndNarrows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sections");
        // Contacts are filed under the first letter of the shown name, in upper case: Ana Kowalski
        // under A, "zoë" under Z. A name that starts with a digit goes under "#", which stands
        // first.
        const QStringList everyone{u"#: 1st Street Bakery"_s, u"A: Ana Kowalski"_s, u"B: Ben Okafor"_s, u"O: Olaf"_s,
                                   u"Z: zoë Adler"_s};
        QTest::newRow("everyone") << u""_s << everyone;
        // "b" occurs in Ben and Bakery, but a query this short leaves the whole list standing.
        QTest::newRow("one letter narrows nothing") << u"b"_s << everyone;
        QTest::newRow("name") << u"ok"_s << QStringList{u"B: Ben Okafor"_s};
        QTest::newRow("address") << u"fjord"_s << QStringList{u"O: Olaf"_s};
        // Unlike the picker, the sidebar does search phone numbers.
        QTest::newRow("phone") << u"555 10"_s << QStringList{u"Z: zoë Adler"_s};
        QTest::newRow("nobody") << u"xyz"_s << QStringList{};
    }

    void sidebarGroupsByLetterAndNarrows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, sections);
        open();
        waitForTask(m_service->load());
        ContactsSidebarModel sidebar(*m_service);
        sidebar.setQuery(query);
        QCOMPARE(sectionTexts(sidebar.sections()), sections);
    }

    void sidebarCreatesAndSelectsContacts()
    {
        open();
        waitForTask(m_service->load());
        ContactsSidebarModel sidebar(*m_service);
        QSignalSpy selected(&sidebar, &ContactsSidebarModel::selectedContactIDChanged);

        // Spaces alone are no name: the call fails, leaves an error text and does not touch the
        // selection.
        QVERIFY(!waitForTask(sidebar.createContact(u"   "_s)));
        QVERIFY(!sidebar.createError().isEmpty());
        QVERIFY(selected.isEmpty());

        QVERIFY(waitForTask(sidebar.createContact(u"Carla Mendes"_s)));
        // A success also clears the error left by the failed attempt above.
        QVERIFY(sidebar.createError().isEmpty());
        QCOMPARE(selected.size(), 1);
        // The new contact can be looked up as soon as the call is done, without waiting for the
        // folder to be read again.
        QCOMPARE(m_service->entry(*sidebar.selectedContactID())->name, u"Carla Mendes"_s);
        QVERIFY(sectionTexts(sidebar.sections()).contains(u"C: Carla Mendes"_s));
    }
};

TALVOR_TEST_MAIN(ContactPickersTest)
#include "tst_contactpickers.moc"
