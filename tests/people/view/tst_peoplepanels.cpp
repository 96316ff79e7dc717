/*
 * Opens the people canvas in a shown window and works its panels as a user would: adding a member,
 * inspecting a person, editing project settings, chatting and reviewing the AI's suggestions.
 * Widgets are found by object name, and results are read from the fixture's graph and from what
 * the hooks recorded. init() prepares an address book, model and job list for each run, hooks()
 * connects them to the canvas, and canvas() shows it. Many changes reach the widgets only after
 * the event loop has run, so the tests wait for them and look widgets up again after a change.
 */
#include "ai/jobs/MLJobQueue.h"
#include "contacts/ContactsService.h"
#include "localization/Localization.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/view/AIReviewSheet.h"
#include "people/view/AddMemberPanel.h"
#include "people/view/PeoplePanelPieces.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/PeopleChatSheet.h"
#include "people/view/PersonInspector.h"
#include "people/view/ProjectSettingsPanel.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/people/PeopleFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr quint64 sixteenGiB = quint64(1) << 34;

// The team graph with what the panels need on top. Eve is added to the people but not to the
// project's members, so the add-member panel can offer her. Of the two barriers, b1 is open and b2
// is resolved; the settings test resolves b1 by its index 0.
GraphData panelGraph()
{
    GraphData graph = teamGraph();
    graph.people[0].email = u"ann@example.org"_s;
    graph.people.append(personNamed(u"eve"_s, u"Eve Annan"_s, Familiarity::Close, u"Buyer"_s));
    graph.projects[0].barriers = {
        Barrier{u"b1"_s, u"Legal has not signed the supplier contract yet"_s, {}, u"Weekly sync"_s, Date(790000000), false},
        Barrier{u"b2"_s, u"No budget for the greenhouse"_s, {}, {}, Date(789000000), true}};
    return graph;
}

// Searches the whole tree below `parent`. The result is null when the name is missing and also
// when the widget has another type, so a widget that appears late is waited for before it is used.
template <typename T>
T *child(QWidget &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}

} // namespace

class PeoplePanelsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Works on files inside m_dir, so it has to go before that directory does.
    std::unique_ptr<ContactsService> m_contacts;
    Motion m_motion;
    ScriptedModel m_model;
    // The hooks receive this as a raw pointer, so a canvas must be destroyed before init()
    // replaces the queue.
    std::unique_ptr<MLJobQueue> m_jobs;
    QStringList m_errors;
    QStringList m_listUpdates;
    // Anna Kowalski's card.
    QString m_annaID;
    int m_modelRequired = 0;

    // The callbacks keep `this`, and the result also points at the clock and diagnostics of `f`.
    // The tests declare the view after the fixture, so the view is destroyed first and these
    // pointers stay valid for as long as it lives.
    PeopleCanvasHooks hooks(PeopleFixture &f, bool chat)
    {
        PeopleCanvasHooks hooks;
        // Asks the model at the moment of the call, so a test may change its availability after
        // the canvas is built. With `chat` false the answer is no, whatever the model says.
        hooks.chatAvailable = [this, chat] { return chat && m_model.isAvailable(); };
        hooks.requireModel = [this] { ++m_modelRequired; };
        // Questions are answered at once; a real dialog would leave the test waiting for a click.
        hooks.confirm = [](const QString &, const QString &) { return true; };
        hooks.askProjectDeletion = [](const QString &, const std::optional<QString> &) { return std::optional(false); };
        hooks.showError = [this](const QString &message) { m_errors.append(message); };
        // The id and name are taken by value, so the coroutine owns its copies and does not depend
        // on the caller's strings.
        hooks.settings.updateProjectList = [this](QString id, QString name, QString) -> QCoro::Task<> {
            m_listUpdates.append(id + u' ' + name);
            co_return;
        };
        hooks.settings.clock = &f.clock;
        hooks.chat.loadNotes = []() -> QCoro::Task<QList<NotesSearchEntry>> {
            NotesSearchEntry weekly;
            weekly.noteID = u"n1"_s;
            weekly.title = u"Weekly sync"_s;
            weekly.plaintext = u"Ann and Cid talked about the greenhouse."_s;
            weekly.modStamp = u"2026-1-1-0"_s;
            co_return QList<NotesSearchEntry>{weekly};
        };
        hooks.chat.physicalMemory = sixteenGiB;
        hooks.chat.ai = {&m_model, m_jobs.get(), &f.diagnostics, &f.clock, {}};
        return hooks;
    }

    // Returns null if the window never gets exposed, and each test checks for that. QVERIFY cannot
    // do it in here, because on failure it returns without a value. The window has to be on screen
    // for the focus and visibility checks to mean anything.
    std::unique_ptr<PeopleCanvasView> canvas(PeopleFixture &f, QSize size = QSize(1180, 770), bool chat = true)
    {
        auto view = std::make_unique<PeopleCanvasView>(f.people, f.project(u"p1"_s), m_contacts.get(), m_motion,
                                                       hooks(f, chat));
        view->resize(size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void init()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        m_motion.setReduceMotion(true);
        // A new directory for each run, so contacts created by one test are not found by the next.
        // The assignment deletes the previous directory.
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        const QString root = m_dir->path() + u"/contacts"_s;
        // The card is written before the service is created and loaded, so that load() finds it.
        FixtureBook book(root, u"local"_s, u"default"_s);
        m_annaID = book.contactID(u"1"_s);
        book.add({u"1"_s, u"Anna"_s, u"Kowalski"_s, {u"anna@example.org"_s}, {u"+49 30 1234"_s}, {}, u"Chief buyer"_s, {}, {}});
        ContactStoreOptions options;
        options.rootPath = root;
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        // Grants access at once, so no permission prompt can hold up the run.
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> { co_return ContactAuthorizationStatus::FullAccess; };
        m_contacts = std::make_unique<ContactsService>(options);
        QCoro::waitFor(m_contacts->load());
        // Assigned in place, so the model keeps its address. The queue below is a new object each
        // time, which is why hooks() reads its pointer only when a canvas is built.
        m_model = ScriptedModel();
        m_jobs = std::make_unique<MLJobQueue>(std::chrono::milliseconds(0));
        m_errors.clear();
        m_listUpdates.clear();
        m_modelRequired = 0;
    }

    // Qt Test calls this after every row, failed ones included. The service is gone before the
    // next init() deletes the directory under it.
    void cleanup() { m_contacts.reset(); }

    void addingAMember_data() { addSchemeRows(); }
    void addingAMember()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PeopleFixture f(panelGraph());
        auto view = canvas(f);
        QVERIFY(view);
        child<CapsuleButton>(*view, u"people.canvas.member"_s)->click();
        auto *panel = view->findChild<AddMemberPanel *>();
        QVERIFY(panel);
        QTRY_VERIFY(panel->queryField()->hasFocus());
        // "an" matches from both sources: Eve Annan among the people already in the graph, and
        // Anna Kowalski in the address book.
        QTest::keyClicks(panel->queryField(), u"an"_s);
        QTRY_VERIFY(child<QWidget>(*panel, u"people.addMember.person.eve"_s));
        QVERIFY(view->findChildren<QAbstractButton *>().size() > 0);
        // The button's name ends in the contact's id, so the id is taken from the same search the
        // service offers. at(0) needs at least one hit, which Anna's card provides.
        QVERIFY(panel->findChild<QAbstractButton *>(u"people.addMember.contact."_s + m_contacts->search(u"an"_s, 6).at(0).id));
        QTRY_VERIFY(child<QWidget>(*panel, u"people.addMember.person.eve"_s)->isVisible());
        // Waits for the panel to reach its full height, so that the picture does not show it half
        // laid out.
        QTRY_VERIFY(panel->height() > 200);
        saveScreen(*view, u"people-panels-addmember"_s, scheme);

        // A double Return adds one person and closes the panel.
        panel->queryField()->setText(u"  Zoe Park "_s);
        // setText() does not emit textEdited, unlike real typing, so the signal is sent by hand to
        // tell the panel about the new text.
        Q_EMIT panel->queryField()->textEdited(panel->queryField()->text());
        const qsizetype before = f.people.people().size();
        // Both key presses go to the same field, so the panel must still exist after the first one
        // and has to ignore the second. The surrounding spaces are trimmed from the stored name.
        QTest::keyClick(panel->queryField(), Qt::Key_Return);
        QTest::keyClick(panel->queryField(), Qt::Key_Return);
        QCOMPARE(f.people.people().size(), before + 1);
        QCOMPARE(f.people.people().constLast().name, u"Zoe Park"_s);
        QTRY_VERIFY(!view->findChild<AddMemberPanel *>());
    }

    void inspectingAPerson_data() { addSchemeRows(); }
    void inspectingAPerson()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        GraphData graph = panelGraph();
        // Set before the fixture is built from the graph. With a contact linked, the inspector
        // offers to edit it and has no button for creating one.
        graph.people[0].contactID = m_annaID;
        PeopleFixture f(graph);
        auto view = canvas(f);
        QVERIFY(view);
        view->model().setInspectedPersonID(u"ann"_s);
        auto *inspector = view->findChild<PersonInspector *>();
        QVERIFY(inspector);
        QVERIFY(child<PanelChip>(*inspector, u"people.inspector.familiarity.friend"_s)->isSelected());
        QVERIFY(child<PanelChip>(*inspector, u"people.inspector.stance.agree"_s)->isSelected());
        QVERIFY(child<QWidget>(*inspector, u"people.inspector.link.l1"_s));
        QVERIFY(child<QPushButton>(*inspector, u"people.inspector.createContact"_s) == nullptr);
        QVERIFY(child<QWidget>(*inspector, u"people.inspector.editContact"_s));
        QTRY_VERIFY(child<QWidget>(*inspector, u"people.inspector.link.l1"_s)->isVisible());
        saveScreen(*view, u"people-panels-inspector"_s, scheme);

        child<PanelChip>(*inspector, u"people.inspector.stance.hostile"_s)->click();
        QCOMPARE(f.project(u"p1"_s).statuses.value(u"ann"_s), AgreeStatus::Hostile);
        // Looked up twice because the chip may be missing for a moment while the inspector
        // updates; the first lookup guards the second against null.
        QTRY_VERIFY(child<PanelChip>(*inspector, u"people.inspector.stance.hostile"_s) &&
                    child<PanelChip>(*inspector, u"people.inspector.stance.hostile"_s)->isSelected());
        child<PanelChip>(*inspector, u"people.inspector.category.partners"_s)->click();
        // The category is stored on the person, while the stance above is stored in the project's
        // statuses.
        QCOMPARE(f.people.person(u"ann"_s)->customFamiliarityID, std::optional(u"partners"_s));
        QTRY_VERIFY(child<SymbolButton>(*inspector, u"people.inspector.link.delete.l1"_s));
        child<SymbolButton>(*inspector, u"people.inspector.link.delete.l1"_s)->click();
        QCOMPARE(f.project(u"p1"_s).links.size(), 2);
        QTRY_VERIFY(child<QPushButton>(*inspector, u"people.inspector.remove"_s));
        child<QPushButton>(*inspector, u"people.inspector.remove"_s)->click();
        QVERIFY(!f.project(u"p1"_s).members.contains(u"ann"_s));
        // Also makes sure that the lookup for Ben below cannot return Ann's inspector, which is on
        // its way out.
        QTRY_VERIFY(!view->findChild<PersonInspector *>());

        // A person without a contact gets one in the address book.
        view->model().setInspectedPersonID(u"ben"_s);
        auto *ben = view->findChild<PersonInspector *>();
        QVERIFY(ben);
        child<QPushButton>(*ben, u"people.inspector.createContact"_s)->click();
        // The card is created asynchronously; the person receives the contact's id once that is
        // done. An empty error list then shows that nothing was reported along the way.
        QTRY_VERIFY(f.people.person(u"ben"_s)->contactID.has_value());
        QVERIFY(m_errors.isEmpty());
    }

    void projectSettings_data() { addSchemeRows(); }
    void projectSettings()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PeopleFixture f(panelGraph());
        auto view = canvas(f);
        QVERIFY(view);
        view->model().setShowsProjectSettings(true);
        auto *panel = view->findChild<ProjectSettingsPanel *>();
        QVERIFY(panel);
        QTRY_VERIFY(child<QWidget>(*panel, u"people.projectSettings.barrier.b1"_s) &&
                    child<QWidget>(*panel, u"people.projectSettings.barrier.b1"_s)->isVisible());
        saveScreen(*view, u"people-panels-settings"_s, scheme);

        // Return adds the barrier at the end of the list, without the surrounding spaces, and
        // empties the field for the next one.
        QTest::keyClicks(panel->barrierField(), u"  Permits pending "_s);
        QTest::keyClick(panel->barrierField(), Qt::Key_Return);
        QCOMPARE(panel->barrierField()->text(), QString());
        QCOMPARE(f.project(u"p1"_s).barriers.constLast().text, u"Permits pending"_s);
        QTRY_VERIFY(child<SymbolButton>(*panel, u"people.projectSettings.barrier.toggle.b1"_s));
        child<SymbolButton>(*panel, u"people.projectSettings.barrier.toggle.b1"_s)->click();
        QVERIFY(f.project(u"p1"_s).barriers.at(0).resolved);
        // Selects the old name so that typing replaces it; otherwise the letters would be added to
        // "Garden".
        panel->nameField()->selectAll();
        QTest::keyClicks(panel->nameField(), u"Garden 2"_s);
        child<QPushButton>(*panel, u"people.projectSettings.done"_s)->click();
        QCOMPARE(f.project(u"p1"_s).name, u"Garden 2"_s);
        // One update with the finished name. Neither the single keystrokes nor the barrier changes
        // before them reach the project list.
        QCOMPARE(m_listUpdates, QStringList{u"p1 Garden 2"_s});
        QTRY_VERIFY(!view->findChild<ProjectSettingsPanel *>());
    }

    // Two schemes by two window sizes give four rows. The width is part of both the row name and
    // the picture name, which keeps the pictures of one scheme apart.
    void theChatAndItsReview_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        for (const Scheme scheme : {Scheme::Light, Scheme::Dark})
            for (const QSize size : {QSize(900, 600), QSize(1180, 770)})
                QTest::addRow("%s %d", qPrintable(schemeName(scheme)), size.width()) << scheme << size;
    }
    void theChatAndItsReview()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        applyScheme(scheme);
        PeopleFixture f(panelGraph());
        auto view = canvas(f, size);
        QVERIFY(view);
        m_model.answers = {u"Ann supports the project; Ben is against it because of the budget."_s};
        child<CapsuleButton>(*view, u"people.canvas.ai"_s)->click();
        auto *sheet = view->findChild<PeopleChatSheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->input()->hasFocus());
        // An empty input keeps the button disabled; typed text enables it at once, without
        // waiting.
        QVERIFY(!sheet->sendButton()->isEnabled());
        QTest::keyClicks(sheet->input(), u"Who is for?"_s);
        QVERIFY(sheet->sendButton()->isEnabled());
        QTest::keyClick(sheet->input(), Qt::Key_Return);
        QTRY_COMPARE(sheet->findChildren<ShellLabel *>().size() > 0, true);
        // An empty job list alone would also be true before the job has started, so a recorded
        // request is required as well.
        QTRY_VERIFY(m_jobs->jobs().isEmpty() && !m_model.requests.isEmpty());
        QCOMPARE(sheet->input()->toPlainText(), QString());
        QTRY_VERIFY(!sheet->findChild<QWidget *>(u"people.chat.thinking"_s));
        // Counts only bubbles that are visible, so one that exists but is still hidden does not
        // pass for shown. The two expected are the question and its answer.
        const auto bubblesShown = [sheet] {
            int shown = 0;
            for (QWidget *widget : sheet->findChildren<QWidget *>())
                if (widget->objectName().startsWith(u"people.chat.message."_s) && widget->isVisible())
                    ++shown;
            return shown;
        };
        QTRY_COMPARE(bubblesShown(), 2);
        saveScreen(*view, u"people-panels-chat-%1"_s.arg(size.width()), scheme);

        // Note mode: pick the note and preview its stance changes.
        child<CapsuleButton>(*sheet, u"people.chat.mode.note"_s)->click();
        QTRY_VERIFY(sheet->noteSearch()->isVisible());
        // Finds "Weekly sync", the one note the hooks supply. Only after it is picked does the
        // button for updating statuses appear.
        QTest::keyClicks(sheet->noteSearch(), u"week"_s);
        QTRY_VERIFY(child<CapsuleButton>(*sheet, u"people.chat.note.n1"_s));
        child<CapsuleButton>(*sheet, u"people.chat.note.n1"_s)->click();
        QTRY_VERIFY(child<QPushButton>(*sheet, u"people.chat.updateStatuses"_s));
        // Replaces the chat answer before the click that asks for it. One status and one barrier
        // make the two suggestions counted in "Apply selected (2)"; the name "Cid" leads to the
        // person with the id "cid".
        m_model.answers = {uR"({"statuses":[{"name":"Cid","status":"agree","quote":"Count me in"}],
                               "barriers":[{"text":"The greenhouse needs a permit"}]})"_s};
        child<QPushButton>(*sheet, u"people.chat.updateStatuses"_s)->click();
        auto *review = view->findChild<AIReviewSheet *>();
        QVERIFY(review);
        // The sheet opens before the model has answered, so the apply button is null until the
        // suggestions are there.
        QTRY_VERIFY(review->applyButton());
        QCOMPARE(review->applyButton()->text(), u"Apply selected (2)"_s);
        QTRY_VERIFY(review->applyButton()->isVisible());
        QTRY_VERIFY(review->height() > 200);
        saveScreen(*view, u"people-panels-review-%1"_s.arg(size.width()), scheme);
        review->applyButton()->click();
        QCOMPARE(f.project(u"p1"_s).statuses.value(u"cid"_s), AgreeStatus::Agree);
        QCOMPARE(f.project(u"p1"_s).barriers.constLast().text, u"The greenhouse needs a permit"_s);
        // The barrier is stored without a source title, even though a note was picked in the chat.
        QCOMPARE(f.project(u"p1"_s).barriers.constLast().sourceNoteTitle, std::nullopt);
        // Applying closes the review only; the chat it was opened from stays.
        QTRY_VERIFY(!view->findChild<AIReviewSheet *>());
        QVERIFY(view->findChild<PeopleChatSheet *>());
    }

    void withoutTheModelTheChatDoesNotOpen()
    {
        PeopleFixture f(panelGraph());
        // `false` makes the hook report the chat as unavailable. The click then asks for the model
        // once and opens no sheet.
        auto view = canvas(f, QSize(1180, 770), false);
        QVERIFY(view);
        child<CapsuleButton>(*view, u"people.canvas.ai"_s)->click();
        QCOMPARE(m_modelRequired, 1);
        QVERIFY(!view->findChild<PeopleChatSheet *>());
    }
};

TALVOR_TEST_MAIN(PeoplePanelsTest)
#include "tst_peoplepanels.moc"
