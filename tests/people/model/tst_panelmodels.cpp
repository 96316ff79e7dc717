/*
 * Exercises the models behind adding a project member, inspecting a person and editing a project's
 * settings. A test calls a model and then mostly reads the result from the graph, so it sees what
 * was stored and not just what the panel shows. Closing, error messages and list operations leave
 * the models through callbacks, which the tests record. Creating a contact is a coroutine: a test
 * either waits for it or keeps the task and changes the person before it finishes.
 */
#include "contacts/ContactsService.h"
#include "localization/Localization.h"
#include "people/model/AddMemberModel.h"
#include "people/model/PersonInspectorModel.h"
#include "people/model/ProjectSettingsModel.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The team's graph beside an address book of two contacts; Ann is the contact "ann-card".
struct PanelsFixture {
    PeopleFixture graph{withContacts()};
    // Members are destroyed in reverse order, so the service goes first, then the book, and the
    // directory that holds their files goes after both.
    QTemporaryDir dir{temporaryHome() + u"/tree-XXXXXX"_s};
    std::unique_ptr<FixtureBook> book;
    std::unique_ptr<ContactsService> contacts;
    int closed = 0;
    QStringList errors;

    // Eve joins the people but no project, which makes her the one person the add panel can
    // suggest from the map. It is static so that a test can use the graph without building an
    // address book.
    static GraphData withContacts()
    {
        GraphData graph = teamGraph();
        graph.people[0].contactID = QStringLiteral("ann-card");
        graph.people.append(personNamed(u"eve"_s, u"Eve Annan"_s, Familiarity::Close, u"Buyer"_s));
        return graph;
    }

    // With readOnlyBook set, creating a contact in the book fails; the test of the error message
    // depends on it.
    explicit PanelsFixture(bool readOnlyBook = false)
    {
        const QString root = dir.path() + u"/contacts"_s;
        book = std::make_unique<FixtureBook>(root, u"local"_s, u"default"_s, readOnlyBook);
        // Both names begin with "Ann", so one query finds the two. Anna has two addresses, which
        // lets a test see which one is taken, and Annika has none.
        book->add({u"1"_s, u"Anna"_s, u"Kowalski"_s, {u"anna@example.org"_s, u"a2@example.org"_s}, {}, {}, {}, {}, {}});
        book->add({u"2"_s, u"Annika"_s, u"Berg"_s, {}, {u"+49 30 1234"_s}, {}, u"Chief"_s, {}, {}});
        ContactStoreOptions options;
        options.rootPath = root;
        options.accessFilePath = dir.path() + u"/access.json"_s;
        // Access is granted by a coroutine that returns without suspending, so the tests do not
        // depend on a permission prompt.
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> {
            co_return ContactAuthorizationStatus::FullAccess;
        };
        contacts = std::make_unique<ContactsService>(options);
        // The constructor waits for the load, so a test can search the contacts from its first
        // line.
        QCoro::waitFor(contacts->load());
    }

    const PeopleProject &project() const { return graph.project(u"p1"_s); }
    // The lookup result is dereferenced, so the id must be on the map. Tests that expect a deleted
    // person ask the store directly and compare with nullptr.
    const PersonNode &person(const QString &id) const { return *graph.people.person(id); }

    // The hooks capture the fixture, which must therefore outlive the inspector. Returning a
    // pointer lets a test destroy the inspector before the end of its scope.
    std::unique_ptr<PersonInspectorModel> inspector(const QString &id)
    {
        return std::make_unique<PersonInspectorModel>(
            graph.people, contacts.get(), person(id), project(),
            PersonInspectorModel::Hooks{[this] { ++closed; }, [this](const QString &message) { errors.append(message); }});
    }
};

} // namespace

class PanelModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. The texts are compared literally, and a test that switches
    // to Russian and fails halfway would otherwise leave that language to the next one.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    // --- Add member -------------------------------------------------------------------------

    void suggestionsOfTheQuery()
    {
        PanelsFixture f;
        AddMemberModel panel(f.graph.people, f.contacts.get(), f.project(), [] {});
        // One letter is too little to list contacts, though both names begin with it; the people
        // on the map are searched already.
        panel.setQuery(u"a"_s);
        QVERIFY(panel.contactMatches().isEmpty());
        // Members of the project are never listed; everybody else on the map is.
        QCOMPARE(panel.mapMatches().size(), 1);
        QCOMPARE(panel.mapMatches().at(0).id, u"eve"_s);
        // Spaces around the query do not take part in the search. As there are matches, no hint is
        // shown.
        panel.setQuery(u" Ann "_s);
        QCOMPARE(panel.contactMatches().size(), 2);
        QCOMPARE(panel.hint(), QString());
        // The hint quotes the text as typed, spaces included, although adding the name trims it.
        panel.setQuery(u"  zz "_s);
        QCOMPARE(panel.hint(), u"Press Enter to add “  zz ” manually"_s);
    }

    void theThreeWaysToAdd()
    {
        PanelsFixture f;
        const qsizetype people = f.graph.people.people().size();
        const QList<ContactEntry> contacts = f.contacts->search(u"ann"_s, 6);
        // The order of the search results is not fixed here, so each contact is picked by name.
        const ContactEntry anna = contacts.at(0).name == u"Anna Kowalski"_s ? contacts.at(0) : contacts.at(1);
        const ContactEntry annika = contacts.at(0).name == u"Annika Berg"_s ? contacts.at(0) : contacts.at(1);
        {
            AddMemberModel panel(f.graph.people, f.contacts.get(), f.project(), [&] { ++f.closed; });
            panel.addContact(annika);
            // A double click adds one person.
            panel.addContact(annika);
            panel.addTypedName();
        }
        QCOMPARE(f.graph.people.people().size(), people + 1);
        const PersonNode &added = f.graph.people.people().constLast();
        QCOMPARE(added.contactID, std::optional(annika.id));
        QCOMPARE(added.email, std::nullopt);
        // The card was given the text "Chief", but it is not copied into the person's role.
        QCOMPARE(added.role, std::nullopt);
        QCOMPARE(f.project().members.constLast(), added.id);
        {
            // The contact's person is already on the map: that person joins, nobody is made.
            AddMemberModel panel(f.graph.people, f.contacts.get(), f.project(), [&] { ++f.closed; });
            // The lambda changes a copy, since person() gives a const reference, and the store
            // takes the copy. The panel exists before this change, so addContact() has to find Eve
            // by the graph as it is now and not as it was when the panel was made.
            QVERIFY(f.graph.people.upsertPerson([&] {
                PersonNode eve = f.person(u"eve"_s);
                eve.contactID = anna.id;
                return eve;
            }()));
            panel.addContact(anna);
        }
        QCOMPARE(f.graph.people.people().size(), people + 1);
        QVERIFY(f.project().members.contains(u"eve"_s));
        {
            AddMemberModel panel(f.graph.people, f.contacts.get(), f.project(), [&] { ++f.closed; });
            panel.setQuery(u"\t  "_s);
            panel.addTypedName();
            // A blank name neither adds a person nor uses up the panel, so the name typed next is
            // still accepted.
            QVERIFY(!panel.hasAdded());
            panel.setQuery(u"  zoe@example.org \t"_s);
            panel.addTypedName();
            // The repeated call is ignored: the count below grows by one, not by two.
            panel.addTypedName();
        }
        QCOMPARE(f.graph.people.people().size(), people + 2);
        const PersonNode &typed = f.graph.people.people().constLast();
        QCOMPARE(typed.name, u"zoe@example.org"_s);
        // A typed address is kept as the name and is not recognised as an email.
        QCOMPARE(typed.email, std::nullopt);
        QCOMPARE(typed.familiarity, Familiarity::Stranger);
        // Each of the three panels closed once; the repeated and the blank calls closed nothing.
        QCOMPARE(f.closed, 3);
        // Of Anna's two addresses the first becomes the person's email.
        QCOMPARE(AddMemberModel::personFrom(anna).email, std::optional(u"anna@example.org"_s));
    }

    // --- Person inspector -------------------------------------------------------------------

    void familiarityAndCategories()
    {
        PanelsFixture f;
        auto dan = f.inspector(u"dan"_s);
        QVERIFY(dan->isCategorySelected(u"partners"_s));
        // While a category is set, no built-in level shows as selected, even though Dan has the
        // level Friend underneath.
        for (const Familiarity level : allFamiliarities)
            QVERIFY(!dan->isFamiliaritySelected(level));
        // Toggling the selected category takes it off, and the level kept underneath shows again.
        dan->toggleCategory(f.graph.people.familiarityTags().at(0));
        QCOMPARE(dan->person().customFamiliarityID, std::nullopt);
        QVERIFY(dan->isFamiliaritySelected(Familiarity::Friend));

        // Puts the category back, so that the next call has one to clear: choosing a built-in
        // level also removes the category.
        dan->toggleCategory(f.graph.people.familiarityTags().at(0));
        dan->chooseFamiliarity(Familiarity::Acquainted);
        QCOMPARE(f.person(u"dan"_s).familiarity, Familiarity::Acquainted);
        QCOMPARE(f.person(u"dan"_s).customFamiliarityID, std::nullopt);
        QVERIFY(dan->isFamiliaritySelected(Familiarity::Acquainted));

        auto cid = f.inspector(u"cid"_s);
        QCOMPARE(cid->status(), AgreeStatus::Unknown);
        cid->setStance(AgreeStatus::Hostile);
        QCOMPARE(cid->status(), AgreeStatus::Hostile);
    }

    void linkTexts()
    {
        PanelsFixture f;
        auto ann = f.inspector(u"ann"_s);
        auto ben = f.inspector(u"ben"_s);
        QCOMPARE(ann->projectLinks().size(), 2);
        QCOMPARE(ann->linkText(ann->projectLinks().at(0)), u"Manages · Ben"_s);
        // The same link reads differently from its two ends: Ann manages, Ben reports to her.
        QCOMPARE(ben->linkText(ben->projectLinks().at(0)), u"Reports to · Ann"_s);
        // A custom link shows its own label in place of the name of its kind.
        QCOMPARE(ben->linkText(ben->projectLinks().at(1)), u"neighbours · Dan"_s);
        // This link leads to an id that is not on the map and has no label. The text falls back to
        // the id for the name and to a general word for the label.
        PersonLink ghost = linkBetween(u"g"_s, u"ghost"_s, u"ben"_s, LinkKind::Custom, QString());
        QCOMPARE(ben->linkText(ghost), u"Link · ghost"_s);
        Localization::shared().setLanguage(Localization::Language::Russian);
        // The inspector made under English answers in Russian, so the text is built at each call
        // and not kept.
        QCOMPARE(ann->linkText(ann->projectLinks().at(0)), u"Руководит · Ben"_s);
        QCOMPARE(ben->linkText(ghost), u"Связь · ghost"_s);
        Localization::shared().setLanguage(Localization::Language::English);
        ben->deleteLink(u"l3"_s);
        QCOMPARE(ben->projectLinks().size(), 1);
    }

    void creatingTheContact()
    {
        PanelsFixture f;
        auto ben = f.inspector(u"ben"_s);
        QVERIFY(ben->phones().isEmpty());
        QCoro::waitFor(ben->createContact());
        QVERIFY(!ben->isCreatingContact());
        const std::optional<QString> contactID = f.person(u"ben"_s).contactID;
        QVERIFY(contactID);
        QCOMPARE(f.contacts->entry(*contactID)->name, u"Ben"_s);
        // The new contact id must reach both the stored person and the inspector's own copy;
        // otherwise the open panel would still show a person without a contact.
        QCOMPARE(ben->person().contactID, contactID);
        QVERIFY(f.errors.isEmpty());
    }

    // The contact is written on another thread; the person may be edited meanwhile.
    void contactCreationKeepsEditsMadeMeanwhile_data()
    {
        // The first column chooses which edit is made during the creation, the other two hold what
        // must be stored afterwards. Picking a category changes only the category, so that row
        // still expects the level Friend.
        QTest::addColumn<bool>("byCategory");
        QTest::addColumn<Familiarity>("familiarity");
        QTest::addColumn<std::optional<QString>>("category");
        QTest::newRow("familiarity chip") << false << Familiarity::Close << std::optional<QString>();
        QTest::newRow("category chip") << true << Familiarity::Friend << std::optional(u"partners"_s);
    }
    void contactCreationKeepsEditsMadeMeanwhile()
    {
        QFETCH(bool, byCategory);
        QFETCH(Familiarity, familiarity);
        QFETCH(std::optional<QString>, category);
        PanelsFixture f;
        auto ben = f.inspector(u"ben"_s);
        // The task is kept instead of waited for. It runs up to its first suspension, and the edit
        // below falls between the start and the end of the creation.
        QCoro::Task<> creating = ben->createContact();
        QVERIFY(ben->isCreatingContact());
        if (byCategory)
            ben->toggleCategory(f.graph.people.familiarityTags().at(0));
        else
            ben->chooseFamiliarity(Familiarity::Close);
        // A QCoro task can be moved but not copied, so it is handed over here and must not be used
        // afterwards.
        QCoro::waitFor(std::move(creating));
        const PersonNode &stored = f.person(u"ben"_s);
        QVERIFY(stored.contactID);
        QCOMPARE(stored.familiarity, familiarity);
        QCOMPARE(stored.customFamiliarityID, category);
        // Had the completion written back the person as it was at the start, the edit would be
        // lost. The inspector must also end up with the same value as the store.
        QCOMPARE(ben->person(), stored);
    }

    void aPersonDeletedWhileItsContactIsCreatedStaysDeleted()
    {
        PanelsFixture f;
        auto ben = f.inspector(u"ben"_s);
        QCoro::Task<> creating = ben->createContact();
        QVERIFY(ben->isCreatingContact());
        ben->deleteFromMap();
        // The inspector is gone while its coroutine is still under way, so the completion has to
        // manage without the model and must not put the person back.
        ben.reset();
        QCoro::waitFor(std::move(creating));
        QCOMPARE(f.graph.people.person(u"ben"_s), nullptr);
        // Writes the graph out now, so that the check below reads the file and not only the state
        // in memory.
        QVERIFY(f.graph.store.flush());
        QFile file(f.graph.folder.filePath(GraphFile::fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto saved = GraphFile::decode(file.readAll(), f.graph.clock.now());
        QVERIFY(saved);
        QCOMPARE(findByID(saved->graph.people, u"ben"_s), nullptr);
        QVERIFY(f.errors.isEmpty());
    }

    void aContactThatCannotBeCreatedIsTold()
    {
        PanelsFixture f(true);
        auto ben = f.inspector(u"ben"_s);
        QCoro::waitFor(ben->createContact());
        QCOMPARE(f.person(u"ben"_s).contactID, std::nullopt);
        QCOMPARE(f.errors.size(), 1);
        // Only the beginning of the message is compared; the reason that follows it is left open.
        QVERIFY(f.errors.at(0).startsWith(u"Couldn't create the contact: "_s));
        // A failure also ends the busy state, just as a success does.
        QVERIFY(!ben->isCreatingContact());
    }

    void removeAndDelete()
    {
        GraphData graph = PanelsFixture::withContacts();
        // The second project is a copy with the same members. It tells the two actions apart:
        // removing touches one project, deleting from the map touches both.
        PeopleProject other = graph.projects.at(0);
        other.id = u"p2"_s;
        graph.projects.append(other);
        PeopleFixture people(graph);
        int closed = 0;
        // Without a contacts service the inspector still works and simply has no phones. The error
        // hook is left empty too.
        PersonInspectorModel ann(people.people, nullptr, *people.people.person(u"ann"_s), people.project(u"p1"_s),
                                 {[&] { ++closed; }, {}});
        QVERIFY(ann.phones().isEmpty());
        ann.removeFromProject();
        QVERIFY(!people.project(u"p1"_s).members.contains(u"ann"_s));
        QVERIFY(people.project(u"p2"_s).members.contains(u"ann"_s));
        PersonInspectorModel ben(people.people, nullptr, *people.people.person(u"ben"_s), people.project(u"p1"_s),
                                 {[&] { ++closed; }, {}});
        ben.deleteFromMap();
        QCOMPARE(people.people.person(u"ben"_s), nullptr);
        QVERIFY(!people.project(u"p2"_s).members.contains(u"ben"_s));
        QCOMPARE(closed, 2);
    }

    // --- Project settings -------------------------------------------------------------------

    void savingNameAndColour_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << u"  New garden \t"_s << u"New garden"_s;
        // Here trimming leaves nothing, so the old name stays, while the colour is still stored.
        QTest::newRow("blank keeps the name") << u"   "_s << u"Garden"_s;
    }
    void savingNameAndColour()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        PeopleFixture people(teamGraph());
        QStringList listUpdates;
        int closed = 0;
        // The hooks go by position: list update, deletion, lookup of the list's title, clock,
        // close. Those a test has no use for are left empty.
        ProjectSettingsModel settings(
            people.people, people.project(u"p1"_s),
            {[&](QString id, QString name, QString color) -> QCoro::Task<> {
                 listUpdates.append(id + u'|' + name + u'|' + color);
                 co_return;
             },
             {}, {}, &people.clock, [&] { ++closed; }});
        settings.setName(typed);
        settings.setColorHex(u"#FF9500"_s);
        settings.done();
        QCOMPARE(people.project(u"p1"_s).name, stored);
        QCOMPARE(people.project(u"p1"_s).colorHex, u"#FF9500"_s);
        // The list gets the stored name and not the typed one: the first row gives "p1|New
        // garden|#FF9500", the blank row "p1|Garden|#FF9500". There is one update although two
        // fields changed.
        QCOMPARE(listUpdates, QStringList{u"p1|"_s + stored + u"|#FF9500"_s});
        QCOMPARE(closed, 1);
    }

    void blockers()
    {
        PeopleFixture people(teamGraph());
        ProjectSettingsModel settings(people.people, people.project(u"p1"_s), {{}, {}, {}, &people.clock, {}});
        settings.setNewBarrierText(u" \t "_s);
        QVERIFY(!settings.canAddBarrier());
        // Called in spite of canAddBarrier() being false, because the model itself has to refuse
        // blank text.
        settings.addBarrier();
        QVERIFY(settings.currentProject().barriers.isEmpty());
        settings.setNewBarrierText(u"  No budget  "_s);
        settings.addBarrier();
        QCOMPARE(settings.newBarrierText(), QString());
        QCOMPARE(settings.currentProject().barriers.size(), 1);
        // A copy keeps the id usable for the calls below, whatever happens to the list it came
        // from.
        const Barrier added = settings.currentProject().barriers.at(0);
        QCOMPARE(added.text, u"No budget"_s);
        // The model takes the time from the clock in its hooks, so the date can be compared
        // exactly.
        QCOMPARE(added.date, people.clock.now());
        QCOMPARE(added.id.size(), 36);
        settings.toggleResolved(added);
        QVERIFY(settings.currentProject().barriers.at(0).resolved);
        settings.deleteBarrier(added.id);
        QVERIFY(settings.currentProject().barriers.isEmpty());
    }

    void deletingTheProject()
    {
        PeopleFixture people(teamGraph());
        QStringList deletions;
        int closed = 0;
        // The lookup captures this variable by reference. Setting it after the model was built
        // changes the title, so the model asks for the list each time.
        std::optional<QString> list;
        ProjectSettingsModel settings(
            people.people, people.project(u"p1"_s),
            {{},
             [&](QString id, bool deleteList) -> QCoro::Task<> {
                 deletions.append(id + (deleteList ? u" with list"_s : QString()));
                 co_return;
             },
             [&](const QString &) { return list; }, &people.clock, [&] { ++closed; }});
        QCOMPARE(settings.deleteWithListTitle(), std::nullopt);
        list = u"Garden tasks"_s;
        QCOMPARE(settings.deleteWithListTitle(), std::optional(u"Delete with the “Garden tasks” list"_s));
        QCoro::waitFor(settings.deleteProject(true));
        QCOMPARE(deletions, QStringList{u"p1 with list"_s});
        QCOMPARE(closed, 1);
    }
};

TALVOR_TEST_MAIN(PanelModelsTest)
#include "tst_panelmodels.moc"
