/*
 * Turns clicks, drags and form answers on the map into screen state and into calls of the people
 * model. Changes of projects or people come back by signal through followPeople, which refreshes
 * the project copy, then the layout, then the search hits and the faded set, and ends in
 * contentChanged. Screen fields go through assign, which raises stateChanged. Methods that finish
 * a form copy what they need, clear the form's field and only then call the people model.
 */
#include "people/model/PeopleCanvasModel.h"

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "people/model/GroupFrames.h"
#include "people/model/MapFilters.h"
#include "people/model/MapGeometry.h"
#include "people/graph/GraphFile.h"
#include "people/graph/PeopleViewModel.h"

namespace talvor {

// The familiarity filter has no effect on positions, so its signal skips the layout. The closing
// followPeople fills the layout and the filters before the first reader asks for them.
PeopleCanvasModel::PeopleCanvasModel(PeopleViewModel &people, PeopleProject project, QObject *parent)
    : QObject(parent), m_people(people), m_project(std::move(project))
{
    connect(&m_people, &PeopleViewModel::projectsChanged, this, &PeopleCanvasModel::followPeople);
    connect(&m_people, &PeopleViewModel::peopleChanged, this, &PeopleCanvasModel::followPeople);
    connect(&m_people, &PeopleViewModel::famFilterChanged, this, &PeopleCanvasModel::recomputeFilters);
    followPeople();
}

// Signals once for each field that really changes, so a method that assigns several fields lets
// observers see the states in between; the order of assignments matters.
template <typename T> void PeopleCanvasModel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT stateChanged();
}

void PeopleCanvasModel::followPeople()
{
    // A project no longer in the list keeps its last known value, so the screen still has
    // something to show.
    if (const PeopleProject *current = findByID(m_people.projects(), m_project.id))
        m_project = *current;
    recompute();
}

// Names feed the layout as well as the labels, so a renamed person also needs a new layout.
// contentChanged comes from recomputeFilters, once the layout, the hits and the faded set all
// match.
void PeopleCanvasModel::recompute()
{
    m_layout = projectLayout(m_project, [this](const QString &id) { return personName(id); });
    recomputeFilters();
}

void PeopleCanvasModel::recomputeFilters()
{
    const PersonLookup lookup = [this](const QString &id) { return m_people.person(id); };
    const QString query = searchQuery(m_searchText);
    // Qualified because the member function searchHits hides the free one. The hits must be ready
    // before searchDimmedIDs reads them below.
    m_searchHits = m_isSearching ? talvor::searchHits(m_project.members, lookup, query) : QList<PersonNode>();
    m_dimmedIDs = familiarityDimmedIDs(m_project.members, lookup, m_people.famFilter());
    m_dimmedIDs.unite(searchDimmedIDs(m_project.members, m_searchHits, m_isSearching, query));
    Q_EMIT contentChanged();
}

QString PeopleCanvasModel::personName(const QString &id) const
{
    const PersonNode *person = m_people.person(id);
    return person ? person->name : id;
}

QString PeopleCanvasModel::modeHint() const
{
    switch (m_mode) {
    case Mode::Select:
        return {};
    case Mode::Link:
        return m_linkFromID ? localized(u"Кликните второй узел", u"Click the second node")
                            : localized(u"Кликните первый узел", u"Click the first node");
    case Mode::Group:
        return localized(u"Обведите людей рамкой", u"Draw a frame around people");
    }
    return {};
}

// Needs both corners: between the two assignments of the first frameDragChanged only the start is
// set, and there is nothing to draw yet.
std::optional<QRectF> PeopleCanvasModel::drawnFrame() const
{
    if (!m_frameStart || !m_frameEnd)
        return std::nullopt;
    return drawnRectangle(*m_frameStart, *m_frameEnd);
}

// Covers the tool mode, the picks and the frames only. Open panels, the search, the inspected
// person, an edited group and a running node drag stay as they are.
void PeopleCanvasModel::resetTransientState()
{
    assign(m_mode, Mode::Select);
    assign(m_linkFromID, std::optional<QString>());
    assign(m_linkToID, std::optional<QString>());
    assign(m_frameStart, std::optional<QPointF>());
    assign(m_frameEnd, std::optional<QPointF>());
    assign(m_pendingFrame, std::optional<QRectF>());
}

void PeopleCanvasModel::pressLink()
{
    // Read before the reset, which puts the mode back to Select. From Link the press ends in
    // Select; from Group it passes through Select to Link.
    const Mode before = m_mode;
    resetTransientState();
    if (before != Mode::Link)
        assign(m_mode, Mode::Link);
}

void PeopleCanvasModel::pressGroup()
{
    const Mode before = m_mode;
    resetTransientState();
    if (before != Mode::Group)
        assign(m_mode, Mode::Group);
}

// One press does one thing: with a search open and two people picked, the first press closes the
// search and the second drops the picks.
void PeopleCanvasModel::escape()
{
    if (m_isSearching)
        closeSearch();
    else
        resetTransientState();
}

void PeopleCanvasModel::setShowsProjectSettings(bool shown)
{
    assign(m_showsProjectSettings, shown);
}

void PeopleCanvasModel::setShowsAddMember(bool shown)
{
    assign(m_showsAddMember, shown);
}

void PeopleCanvasModel::setShowsChat(bool shown)
{
    assign(m_showsChat, shown);
}

void PeopleCanvasModel::setInspectedPersonID(const std::optional<QString> &id)
{
    assign(m_inspectedPersonID, id);
}

void PeopleCanvasModel::clickNode(const QString &id)
{
    switch (m_mode) {
    case Mode::Select:
        assign(m_inspectedPersonID, std::optional(id));
        break;
    // Clicking A picks it as the first, and A again takes it back. Clicking A, then B, fills both
    // picks, and a click on C after that replaces B.
    case Mode::Link:
        if (!m_linkFromID)
            assign(m_linkFromID, std::optional(id));
        else if (*m_linkFromID == id)
            assign(m_linkFromID, std::optional<QString>());
        else
            assign(m_linkToID, std::optional(id));
        break;
    case Mode::Group:
        break;
    }
}

void PeopleCanvasModel::nodeDragChanged(const QString &id, QPointF translation)
{
    // Only the start of a drag is refused here. A drag already under way goes on even if the mode
    // or the layout changes meanwhile.
    if (!nodesDraggable() && m_drag.draggingID() != id)
        return;
    const QPointF base = m_layout.positions.value(id, NodeMetrics::missingPosition);
    if (m_drag.dragChanged(id, base, translation))
        assign(m_liftedPersonID, std::optional(id));
}

// The lift ends for a click as well as for a drop, but only a drop reaches the people model. The
// pending entry is removed after setPosition, so it still holds the node's place during that call.
void PeopleCanvasModel::nodeDragEnded(const QString &id, QPointF translation)
{
    if (m_drag.draggingID() != id)
        return;
    const std::optional<QPointF> dropped = m_drag.dragEnded(id, translation);
    assign(m_liftedPersonID, std::optional<QString>());
    if (!dropped)
        return;
    m_people.setPosition(id, m_project.id, dropped->x(), dropped->y());
    m_drag.saveFinished(id, *dropped);
}

void PeopleCanvasModel::addToGroup(const QString &personID, const QString &clusterID)
{
    m_people.addClusterMember(m_project.id, clusterID, personID);
}

void PeopleCanvasModel::createLink(LinkKind kind, const QString &label)
{
    if (!m_linkFromID || !m_linkToID)
        return;
    // Built before the picks are cleared, because clearing empties the optionals it reads. The
    // first pick becomes the source, the second the target, and an empty label is stored as none.
    const PersonLink link{newUuidText(), *m_linkFromID, *m_linkToID, kind,
                          label.isEmpty() ? std::nullopt : std::optional(label)};
    assign(m_linkFromID, std::optional<QString>());
    assign(m_linkToID, std::optional<QString>());
    m_people.addLink(m_project.id, link);
}

void PeopleCanvasModel::cancelLink()
{
    assign(m_linkFromID, std::optional<QString>());
    assign(m_linkToID, std::optional<QString>());
}

void PeopleCanvasModel::closeLinkForm()
{
    assign(m_linkToID, std::optional<QString>());
}

void PeopleCanvasModel::frameDragChanged(QPointF start, QPointF current)
{
    if (m_mode != Mode::Group)
        return;
    // The start is fixed by the first move; the start passed with later moves is ignored.
    if (!m_frameStart)
        assign(m_frameStart, std::optional(start));
    assign(m_frameEnd, std::optional(current));
}

void PeopleCanvasModel::frameDragEnded(QPointF end)
{
    // A reset in mid-drag has already cleared the start, so the release then makes no frame. The
    // rectangle is taken from the release point, not from the last move.
    if (m_frameStart) {
        const QRectF rectangle = drawnRectangle(*m_frameStart, end);
        if (makesGroup(rectangle))
            assign(m_pendingFrame, std::optional(rectangle));
    }
    assign(m_frameStart, std::optional<QPointF>());
    assign(m_frameEnd, std::optional<QPointF>());
}

void PeopleCanvasModel::createClusterFromFrame(const QString &name, const QString &colorHex)
{
    if (!m_pendingFrame)
        return;
    // Copied because the next line empties the field. From here on the form is closed, even if the
    // project turns out to be gone and no group is made.
    const QRectF frame = *m_pendingFrame;
    assign(m_pendingFrame, std::optional<QRectF>());
    assign(m_mode, Mode::Select);
    const PeopleProject *current = findByID(m_people.projects(), m_project.id);
    if (!current)
        return;
    // Laid out afresh from the people model's current project, so that the positions tested
    // against the frame belong to the same member list.
    const MapLayout layout = projectLayout(*current, [this](const QString &id) { return personName(id); });
    m_people.upsertCluster(m_project.id,
                           Cluster{newUuidText(), name, colorHex, frame, membersInside(current->members, layout.positions, frame)});
}

void PeopleCanvasModel::cancelPendingFrame()
{
    assign(m_pendingFrame, std::optional<QRectF>());
}

// Holds a copy, so later changes of the group do not reach the open form.
void PeopleCanvasModel::editCluster(const Cluster &cluster)
{
    assign(m_editingCluster, std::optional(cluster));
}

void PeopleCanvasModel::saveEditedCluster(const QString &name, const QString &colorHex)
{
    if (!m_editingCluster)
        return;
    // The id must be copied before the field is cleared. Only the name and the colour are sent
    // along with it, not the frame or members of the form's copy.
    const QString clusterID = m_editingCluster->id;
    assign(m_editingCluster, std::optional<Cluster>());
    m_people.updateCluster(m_project.id, clusterID, name, colorHex);
}

void PeopleCanvasModel::deleteEditedCluster()
{
    if (!m_editingCluster)
        return;
    const QString clusterID = m_editingCluster->id;
    assign(m_editingCluster, std::optional<Cluster>());
    m_people.deleteCluster(m_project.id, clusterID);
}

void PeopleCanvasModel::cancelEditCluster()
{
    assign(m_editingCluster, std::optional<Cluster>());
}

void PeopleCanvasModel::openSearch()
{
    assign(m_isSearching, true);
    recomputeFilters();
}

void PeopleCanvasModel::closeSearch()
{
    assign(m_isSearching, false);
    assign(m_searchText, QString());
    recomputeFilters();
}

void PeopleCanvasModel::setSearchText(const QString &text)
{
    // Unchanged text returns early and spares a new pass over the members.
    if (text == m_searchText)
        return;
    assign(m_searchText, text);
    recomputeFilters();
}

void PeopleCanvasModel::submitSearch()
{
    if (!m_searchHits.isEmpty())
        jumpToPerson(m_searchHits.first().id);
}

std::optional<int> PeopleCanvasModel::jumpToPerson(const QString &id)
{
    const auto position = m_layout.positions.constFind(id);
    if (position == m_layout.positions.cend())
        return std::nullopt;
    m_viewport.centreOn(*position);
    m_people.selectPerson(id);
    // Each jump gets a new number. On a second jump to the same person assign sees no change and
    // stays silent, so pulseStarted(2) is what restarts the pulse, and a late finishPulse(1) does
    // not end it.
    ++m_pulse;
    assign(m_pulsingPersonID, std::optional(id));
    Q_EMIT pulseStarted(m_pulse);
    return m_pulse;
}

void PeopleCanvasModel::finishPulse(int pulse)
{
    if (pulse == m_pulse)
        assign(m_pulsingPersonID, std::optional<QString>());
}

// The project copy is not touched here; the new flag arrives through followPeople once the people
// model reports it.
void PeopleCanvasModel::setLayoutTree(bool layoutTree)
{
    if (layoutTree != m_project.layoutTree)
        m_people.setProjectLayoutTree(m_project.id, layoutTree);
}

void PeopleCanvasModel::selectFilter(const FamiliarityFilter &filter)
{
    m_people.setFamFilter(filter);
}

// The form is the same as for renaming; only the id tells them apart. A fresh one makes the save
// an addition, while renameCategory keeps the tag's own.
void PeopleCanvasModel::newCategory()
{
    assign(m_editingTag, std::optional(FamiliarityTag{newUuidText(), QString(), GraphFile::labelEmoji}));
}

void PeopleCanvasModel::renameCategory(const FamiliarityTag &tag)
{
    assign(m_editingTag, std::optional(tag));
}

void PeopleCanvasModel::closeCategoryForm()
{
    assign(m_editingTag, std::optional<FamiliarityTag>());
}

bool PeopleCanvasModel::saveCategory(const QString &name, const QString &emoji)
{
    if (!m_editingTag)
        return false;
    // Read from the edited tag before closeCategoryForm empties it. When no category comes back,
    // the form stays open with its tag.
    const std::optional<FamiliarityTag> tag = categoryFromForm(m_editingTag->id, name, emoji);
    if (!tag)
        return false;
    closeCategoryForm();
    m_people.upsertFamiliarityTag(*tag);
    return true;
}

void PeopleCanvasModel::deleteCategory(const QString &tagID)
{
    m_people.deleteFamiliarityTag(tagID);
}

} // namespace talvor
