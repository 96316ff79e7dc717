/*
 * Holds a copy of the store's people, projects and tags for the views and passes their edits on to
 * the store. An edit calls the store, notes whether it succeeded, then reloads, which replaces the
 * copies, emits the change signals and drops a selection or tag filter whose target is gone. The
 * same reload runs when the store reports a finished write, so the copies are never edited in
 * place.
 */
#include "people/graph/PeopleViewModel.h"

#include "core/UuidText.h"
#include "diagnostics/DiagnosticsCenter.h"

namespace talvor {
namespace {

// Stores the value before emitting, so a slot that reads the field back sees the new one. An equal
// value emits nothing, which also ends a loop of slots that set the same value again.
template <typename T, typename Signal>
void assign(T &field, const T &value, PeopleViewModel *model, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*changed)();
}

DiagnosticOutcome outcome(bool succeeded)
{
    return succeeded ? DiagnosticOutcome::Success : DiagnosticOutcome::Failure;
}

} // namespace

PeopleViewModel::PeopleViewModel(ContactGraphStore &store, DiagnosticsCenter &diagnostics, const Clock &clock,
                                 QObject *parent)
    : QObject(parent), m_store(store), m_diagnostics(diagnostics), m_clock(clock)
{
    // A write that failed after its change was shown takes the change back and says why.
    connect(&m_store, &ContactGraphStore::writeFinished, this, &PeopleViewModel::reload);
}

// The id isn't checked here: an unknown one stays selected until the next reload drops it.
void PeopleViewModel::setSelectedProjectID(const std::optional<QString> &id)
{
    assign(m_selectedProjectID, id, this, &PeopleViewModel::selectedProjectIDChanged);
}

void PeopleViewModel::selectPerson(const std::optional<QString> &id)
{
    assign(m_selectedPersonID, id, this, &PeopleViewModel::selectedPersonIDChanged);
}

void PeopleViewModel::setFamFilter(const FamiliarityFilter &filter)
{
    assign(m_famFilter, filter, this, &PeopleViewModel::famFilterChanged);
}

// The pointer leads into m_people, which reload replaces, so it must not be kept across an edit or
// a return to the event loop. An unknown id gives null.
const PersonNode *PeopleViewModel::person(const QString &id) const
{
    const auto found = m_personIndex.constFind(id);
    return found == m_personIndex.cend() ? nullptr : &m_people.at(*found);
}

void PeopleViewModel::reload()
{
    // The result isn't needed: the lists are copied whatever load returns, and storageIssue is
    // read further down.
    std::ignore = m_store.load();
    m_people = m_store.people();
    m_personIndex.clear();
    m_personIndex.reserve(m_people.size());
    for (qsizetype i = 0; i < m_people.size(); ++i) {
        // With duplicate ids the first person wins, as in findByID: ids a, b, a give a at 0 and b
        // at 1.
        if (!m_personIndex.contains(m_people.at(i).id))
            m_personIndex.insert(m_people.at(i).id, i);
    }
    // Emitted only once the index matches the new list, so slots can call person(). At this point
    // m_projects still holds the previous projects. Neither list is compared first, so both
    // signals go out on every reload.
    Q_EMIT peopleChanged();
    m_projects = m_store.projects();
    Q_EMIT projectsChanged();
    assign(m_familiarityTags, m_store.tags(), this, &PeopleViewModel::familiarityTagsChanged);
    assign(m_storageIssue, m_store.storageIssue(), this, &PeopleViewModel::storageIssueChanged);

    // The checks come after all the lists are replaced, since they must look in the new ones. Of
    // the filters only a tag can disappear; the built-in familiarities and All need no check.
    if (m_selectedProjectID && !findByID(m_projects, *m_selectedProjectID))
        setSelectedProjectID(std::nullopt);
    if (m_selectedPersonID && !findByID(m_people, *m_selectedPersonID))
        selectPerson(std::nullopt);
    if (const auto *tag = std::get_if<FamiliarityFilter::Tag>(&m_famFilter.value); tag && !findByID(m_familiarityTags, tag->id))
        setFamFilter(FamiliarityFilter::all());
}

// A custom tag goes before the built-in familiarity. If its id is no longer among the tags, the
// familiarity's emoji is used instead.
QString PeopleViewModel::emoji(const PersonNode &person) const
{
    if (person.customFamiliarityID)
        if (const FamiliarityTag *tag = findByID(m_familiarityTags, *person.customFamiliarityID))
            return tag->emoji;
    return emoji(person.familiarity);
}

QString PeopleViewModel::emoji(Familiarity familiarity)
{
    switch (familiarity) {
    case Familiarity::Friend: return QStringLiteral(u"\u2B50\uFE0F");
    case Familiarity::Close: return QStringLiteral(u"\U0001F499");
    case Familiarity::Acquainted: return QStringLiteral(u"\U0001F91D");
    case Familiarity::Stranger: break;
    }
    return QStringLiteral(u"\u25AB\uFE0F");
}

// The id is returned even when storing failed, so callers must look at the second value before
// using it.
std::pair<QString, bool> PeopleViewModel::createProject(const QString &name, const QString &colorHex)
{
    PeopleProject project;
    project.id = newUuidText();
    project.name = name;
    project.colorHex = colorHex;
    project.layoutTree = true;
    // One clock reading serves both dates, so a new project starts with them equal.
    project.createdAt = project.updatedAt = m_clock.now();
    const bool stored = m_store.upsertProject(project);
    setLastMutationSucceeded(stored);
    reload();
    // Selected after the reload, so that slots of the selection signal search a project list that
    // has been refreshed.
    if (stored)
        setSelectedProjectID(project.id);
    return {project.id, stored};
}

// The signal marks a change of outcome, not each edit: two failures in a row emit it once at most.
void PeopleViewModel::setLastMutationSucceeded(bool succeeded)
{
    assign(m_lastMutationSucceeded, succeeded, this, &PeopleViewModel::lastMutationSucceededChanged);
}

// The common end of the edits. The outcome is set before the reload, so slots of the list signals
// already read the result of this edit. A failed edit reloads too, which brings the views back to
// what the store holds.
bool PeopleViewModel::finish(bool succeeded)
{
    setLastMutationSucceeded(succeeded);
    reload();
    return succeeded;
}

bool PeopleViewModel::upsertFamiliarityTag(const FamiliarityTag &tag)
{
    return finish(m_store.upsertFamiliarityTag(tag));
}

// Once the tag is gone, the reload resets a filter set to it, and people still carrying its id get
// their familiarity's emoji.
bool PeopleViewModel::deleteFamiliarityTag(const QString &tagID)
{
    return finish(m_store.deleteFamiliarityTag(tagID));
}

bool PeopleViewModel::setPersonCustomFamiliarity(const QString &personID, const std::optional<QString> &tagID)
{
    return finish(m_store.setPersonCustomFamiliarity(personID, tagID));
}

// The store's answer is kept in a local because both the diagnostics and finish need it. Failures
// are recorded as well.
bool PeopleViewModel::upsertPerson(const PersonNode &person)
{
    const bool stored = m_store.upsertPerson(person);
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::People, DiagnosticOperation::CreateItem, outcome(stored));
    return finish(stored);
}

bool PeopleViewModel::deletePerson(const QString &personID)
{
    const bool deleted = m_store.deletePerson(personID);
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::People, DiagnosticOperation::DeleteItem, outcome(deleted));
    // Cleared before the reload, which would drop the selection only after peopleChanged; slots of
    // that signal thus never see the deleted person selected. An empty selection equals no id, and
    // a failed deletion keeps the selection.
    if (deleted && m_selectedPersonID == personID)
        selectPerson(std::nullopt);
    return finish(deleted);
}

bool PeopleViewModel::setPersonFamiliarity(const QString &personID, Familiarity familiarity)
{
    return finish(m_store.setPersonFamiliarity(personID, familiarity));
}

bool PeopleViewModel::deleteProject(const QString &projectID)
{
    const bool deleted = m_store.deleteProject(projectID);
    // As with a deleted person, the selection goes first, so projectsChanged doesn't arrive with
    // the deleted project still selected.
    if (deleted && m_selectedProjectID == projectID)
        setSelectedProjectID(std::nullopt);
    return finish(deleted);
}

bool PeopleViewModel::updateProject(const QString &projectID, const QString &name, const QString &colorHex)
{
    return finish(m_store.updateProject(projectID, name, colorHex));
}

bool PeopleViewModel::setProjectLayoutTree(const QString &projectID, bool layoutTree)
{
    return finish(m_store.setProjectLayoutTree(projectID, layoutTree));
}

bool PeopleViewModel::upsertCluster(const QString &projectID, const Cluster &cluster)
{
    return finish(m_store.upsertCluster(projectID, cluster));
}

bool PeopleViewModel::updateCluster(const QString &projectID, const QString &clusterID, const QString &name,
                                    const QString &colorHex)
{
    return finish(m_store.updateCluster(projectID, clusterID, name, colorHex));
}

bool PeopleViewModel::deleteCluster(const QString &projectID, const QString &clusterID)
{
    return finish(m_store.deleteCluster(projectID, clusterID));
}

// Takes the whole person where addMember takes an id. Being one store call, it gives one outcome
// and one reload, where upsertPerson followed by addMember would give two.
bool PeopleViewModel::addPersonToProject(const PersonNode &person, const QString &projectID)
{
    return finish(m_store.addPersonToProject(person, projectID));
}

bool PeopleViewModel::addMember(const QString &projectID, const QString &personID)
{
    return finish(m_store.addMember(projectID, personID));
}

// The selection is checked against all people, not the project's members, so a removed member
// stays selected while the graph still holds them.
bool PeopleViewModel::removeMember(const QString &projectID, const QString &personID)
{
    return finish(m_store.removeMember(projectID, personID));
}

// Of the edits to a project, only this one is recorded in the diagnostics.
bool PeopleViewModel::setStatus(const QString &personID, const QString &projectID, AgreeStatus status)
{
    const bool stored = m_store.setStatus(personID, projectID, status);
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::People, DiagnosticOperation::EditItem, outcome(stored));
    return finish(stored);
}

// Each call costs a full reload with both list signals, even for an unchanged position, so calling
// it for every step of a drag would repeat all that work.
bool PeopleViewModel::setPosition(const QString &personID, const QString &projectID, double x, double y)
{
    return finish(m_store.setPosition(personID, projectID, x, y));
}

bool PeopleViewModel::addLink(const QString &projectID, const PersonLink &link)
{
    return finish(m_store.addLink(projectID, link));
}

bool PeopleViewModel::deleteLink(const QString &projectID, const QString &linkID)
{
    return finish(m_store.deleteLink(projectID, linkID));
}

bool PeopleViewModel::addClusterMember(const QString &projectID, const QString &clusterID, const QString &personID)
{
    return finish(m_store.addClusterMember(projectID, clusterID, personID));
}

// Unlike createProject, this fills in no id or date: the barrier goes to the store as the caller
// built it.
bool PeopleViewModel::addBarrier(const QString &projectID, const Barrier &barrier)
{
    return finish(m_store.addBarrier(projectID, barrier));
}

bool PeopleViewModel::setBarrierResolved(const QString &projectID, const QString &barrierID, bool resolved)
{
    return finish(m_store.setBarrierResolved(projectID, barrierID, resolved));
}

bool PeopleViewModel::deleteBarrier(const QString &projectID, const QString &barrierID)
{
    return finish(m_store.deleteBarrier(projectID, barrierID));
}

} // namespace talvor
