/*
 * Checks how a people view model over a contact graph store reports changes, refusals and late
 * write failures, and how its selections and filter follow the stored data. A new temporary
 * folder, diagnostics recorder, store and model are built before each test, so no stored graph
 * carries over. Changes go through the model to the store, and the checks read the model's lists,
 * flags and signals and the recorded diagnostics. Building the pair loads nothing, so a test
 * either calls reload first or starts on purpose from the unloaded state.
 */
#include "people/graph/GraphFile.h"
#include "people/graph/PeopleViewModel.h"
#include "core/UuidText.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The id doubles as the name and familiarity is fixed at Close, so a test that wants another value
// changes the returned node. Without a tag, customFamiliarityID stays unset.
PersonNode modelPerson(const QString &id, std::optional<QString> tag = std::nullopt)
{
    PersonNode node;
    node.id = id;
    node.name = id;
    node.familiarity = Familiarity::Close;
    node.customFamiliarityID = std::move(tag);
    return node;
}

} // namespace

// Members are destroyed in reverse order: the model first, then the recorder and the store it was
// built on, then the clock the store points to, and the folder last. A new member has to fit into
// that order.
class PeopleViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    FakeClock m_clock{Date(790000000)};
    std::unique_ptr<ContactGraphStore> m_store;
    std::unique_ptr<RecordingDiagnostics> m_diagnostics;
    std::unique_ptr<PeopleViewModel> m_model;

    // QVERIFY returns from this helper alone, so after a failed open the calling test is marked as
    // failed but runs on. The local QFile closes on return, which puts the bytes on disk before a
    // following reload.
    void writeFile(const GraphData &graph)
    {
        QFile file(m_folder->filePath(u"contact-graph.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(GraphFile::encode(graph).value());
    }

    void makeModel()
    {
        m_store = std::make_unique<ContactGraphStore>(ContactGraphStore::Options{
            m_folder->filePath(u"contact-graph.json"_s), RecoverableJSONFile::writeDurably, &m_clock});
        m_model = std::make_unique<PeopleViewModel>(*m_store, *m_diagnostics, m_clock);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_diagnostics = std::make_unique<RecordingDiagnostics>();
        makeModel();
    }

    void nothingLoadsUntilTheFirstReload()
    {
        // init has already built the store and the model, so this shows that construction alone
        // does not load.
        QVERIFY(!m_store->loadAttempted());
        m_model->reload();
        QVERIFY(m_store->loadAttempted());
    }

    void refusedMutationReloadsAndTheNextSuccessRestoresTheFlag()
    {
        m_model->reload();
        // The spy is attached after the first load, so the one signal counted below comes from the
        // refused edit.
        QSignalSpy projects(m_model.get(), &PeopleViewModel::projectsChanged);
        QVERIFY(!m_model->setStatus(u"a"_s, u"missing"_s, AgreeStatus::Agree));
        QVERIFY(!m_model->lastMutationSucceeded());
        QCOMPARE(projects.count(), 1);
        QVERIFY(m_model->upsertPerson(modelPerson(u"a"_s)));
        QVERIFY(m_model->lastMutationSucceeded());
        QCOMPARE(m_model->people().size(), 1);
        // The list is exact: the opening reload adds no entry, and the refused edit is recorded
        // ahead of the creation.
        QCOMPARE(m_diagnostics->calls,
                 (QStringList{u"feature people/edit_item/failure"_s, u"feature people/create_item/success"_s}));
    }

    // The window shows a change at once; a write that fails afterwards takes it back there
    // and shows the problem.
    void aWriteThatFailsAfterTheChangeWasShownReachesTheWindow()
    {
        ContactGraphStore::Options options{m_folder->filePath(u"contact-graph.json"_s),
                                           [](const QByteArray &, const QString &) -> Result<void, FileError> {
                                               return Failure{FileError{28, u"disk full"_s}};
                                           },
                                           &m_clock};
        // The old model was built over the old store, so it is released before that store is
        // replaced.
        m_model.reset();
        m_store = std::make_unique<ContactGraphStore>(options);
        m_model = std::make_unique<PeopleViewModel>(*m_store, *m_diagnostics, m_clock);
        m_model->reload();
        QSignalSpy issue(m_model.get(), &PeopleViewModel::storageIssueChanged);
        // The call succeeds although the writer can only fail, because the change is taken in
        // memory first. The issue is still unset two lines on and appears only while QTRY_COMPARE
        // runs the event loop.
        QVERIFY(m_model->upsertPerson(modelPerson(u"a"_s)));
        QCOMPARE(m_model->people().size(), 1);
        QCOMPARE(m_model->storageIssue(), std::nullopt);
        QTRY_COMPARE(issue.count(), 1);
        QVERIFY(m_model->storageIssue());
        QVERIFY(m_model->people().isEmpty());
    }

    void createProjectSelectsTheStoredProject()
    {
        m_model->reload();
        // The result pairs the new id with a success flag. The name is stored exactly as given,
        // outer spaces included.
        const auto created = m_model->createProject(u" Launch "_s, u"#0A84FF"_s);
        QVERIFY(created.second);
        QVERIFY(isUuidText(created.first));
        QCOMPARE(m_model->selectedProjectID(), created.first);
        QCOMPARE(m_model->projects().at(0).name, u" Launch "_s);
        QVERIFY(m_model->projects().at(0).layoutTree);
    }

    void createProjectInABlockedStoreKeepsTheSelection()
    {
        QFile file(m_folder->filePath(u"contact-graph.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":3})");
        // Closing flushes the content, so the store finds the whole file when it reads it.
        file.close();
        m_model->setSelectedProjectID(u"old"_s);
        // An id comes back even when the creation fails, so a caller has to look at the second
        // value before using the first.
        const auto created = m_model->createProject(u"Launch"_s, u"#0A84FF"_s);
        QVERIFY(!created.second);
        QVERIFY(!created.first.isEmpty());
        QVERIFY(!m_model->lastMutationSucceeded());
        // The reload dropped the selection of a project that does not exist.
        QCOMPARE(m_model->selectedProjectID(), std::nullopt);
        QVERIFY(m_model->storageIssue());
    }

    void deletionsClearOnlyTheirOwnSelection()
    {
        m_model->reload();
        const QString first = m_model->createProject(u"One"_s, u"#000000"_s).first;
        const QString second = m_model->createProject(u"Two"_s, u"#000000"_s).first;
        QVERIFY(m_model->upsertPerson(modelPerson(u"a"_s)));
        QVERIFY(m_model->upsertPerson(modelPerson(u"b"_s)));
        m_model->selectPerson(u"a"_s);
        // Creating a project selects it, so the later one is selected here. Deleting the other
        // project or person must leave both selections alone.
        QCOMPARE(m_model->selectedProjectID(), second);

        QVERIFY(m_model->deleteProject(first));
        QCOMPARE(m_model->selectedProjectID(), second);
        QVERIFY(m_model->deletePerson(u"b"_s));
        QCOMPARE(m_model->selectedPersonID(), u"a"_s);
        QVERIFY(m_model->deleteProject(second));
        QCOMPARE(m_model->selectedProjectID(), std::nullopt);
        QVERIFY(m_model->deletePerson(u"a"_s));
        QCOMPARE(m_model->selectedPersonID(), std::nullopt);
    }

    void personDroppedByTheRepairIsDeselected()
    {
        GraphData graph;
        graph.people = {modelPerson(u"a"_s)};
        writeFile(graph);
        // The file holds only a, so once reload has read it this selection points to nobody.
        m_model->selectPerson(u"ghost"_s);
        m_model->reload();
        QCOMPARE(m_model->selectedPersonID(), std::nullopt);
    }

    void deletingTheFilteredCategoryResetsTheFilter()
    {
        m_model->reload();
        QVERIFY(m_model->upsertFamiliarityTag(FamiliarityTag{u"t"_s, u"Coach"_s, u"🎾"_s}));
        m_model->setFamFilter(FamiliarityFilter::tag(u"t"_s));
        QVERIFY(m_model->upsertPerson(modelPerson(u"a"_s, u"t"_s)));
        QCOMPARE(m_model->emoji(*m_model->person(u"a"_s)), u"🎾"_s);
        QVERIFY(m_model->deleteFamiliarityTag(u"t"_s));
        // A tag filter depends on a category that can vanish, so deleting t sends it back to all.
        // The familiarity filter set next has no such tie and survives a reload.
        QCOMPARE(m_model->famFilter(), FamiliarityFilter::all());
        m_model->setFamFilter(FamiliarityFilter::familiarity(Familiarity::Friend));
        m_model->reload();
        QCOMPARE(m_model->famFilter(), FamiliarityFilter::familiarity(Familiarity::Friend));
    }

    void emojiFallsBackToTheFamiliarity()
    {
        // No category has the id gone, so the emoji comes from the familiarity. Changing that
        // field alone then changes the result.
        PersonNode orphan = modelPerson(u"a"_s, u"gone"_s);
        QCOMPARE(m_model->emoji(orphan), u"\U0001F499"_s);
        orphan.familiarity = Familiarity::Stranger;
        QCOMPARE(m_model->emoji(orphan), u"\u25AB\uFE0F"_s);
    }

    void writingTheSameValueAgainNotifiesNothing()
    {
        QSignalSpy project(m_model.get(), &PeopleViewModel::selectedProjectIDChanged);
        QSignalSpy filter(m_model.get(), &PeopleViewModel::famFilterChanged);
        m_model->setSelectedProjectID(u"p"_s);
        m_model->setSelectedProjectID(u"p"_s);
        m_model->setFamFilter(FamiliarityFilter::tag(u"x"_s));
        m_model->setFamFilter(FamiliarityFilter::tag(u"x"_s));
        m_model->setFamFilter(FamiliarityFilter::tag(u"y"_s));
        QCOMPARE(project.count(), 1);
        // From all to x and from x to y make 2 signals; x to x makes none. Tag filters with
        // different ids therefore count as different values.
        QCOMPARE(filter.count(), 2);
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included after the class, so that
// include stays at the end.
TALVOR_TEST_MAIN(PeopleViewModelTest)
#include "tst_peopleviewmodel.moc"
