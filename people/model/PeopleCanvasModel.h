#pragma once

#include "people/model/CanvasViewportState.h"
#include "people/model/MapLayout.h"
#include "people/model/NodeDragState.h"
#include "people/graph/PeopleRecords.h"

#include <QObject>
#include <QRectF>
#include <QSet>

#include <optional>

namespace talvor {

class PeopleViewModel;

// The state of the map screen of one people project and its rules: the tool mode, the people
// picked for a link, the group frame being drawn, the open panels, the search and the jump
// pulse, over the people model's current project. The layout, the faded members and the
// search hits are computed when their inputs change, never while painting. Every lasting
// change is one call of the people model; the screen clears its own state without looking
// at the answer. A new project gets a new model. Main thread only.
class PeopleCanvasModel : public QObject {
    Q_OBJECT

public:
    enum class Mode { Select, Link, Group };

    // `people` outlives the model.
    PeopleCanvasModel(PeopleViewModel &people, PeopleProject project, QObject *parent = nullptr);

    PeopleViewModel &people() const { return m_people; }
    NodeDragState &drag() { return m_drag; }
    const NodeDragState &drag() const { return m_drag; }
    CanvasViewportState &viewport() { return m_viewport; }
    const CanvasViewportState &viewport() const { return m_viewport; }

    // The project as the people model holds it now, else the value the screen was made with.
    const PeopleProject &project() const { return m_project; }
    const MapLayout &layout() const { return m_layout; }
    const QSet<QString> &dimmedIDs() const { return m_dimmedIDs; }
    // Only while the search is open with a query that is not empty.
    const QList<PersonNode> &searchHits() const { return m_searchHits; }
    // The name of the person, else the id itself.
    QString personName(const QString &id) const;

    Mode mode() const { return m_mode; }
    const std::optional<QString> &linkFromID() const { return m_linkFromID; }
    const std::optional<QString> &linkToID() const { return m_linkToID; }
    // The hint of the tool mode; empty in select mode.
    QString modeHint() const;
    // The rectangle being drawn with the group tool, and a finished one waiting for its form.
    std::optional<QRectF> drawnFrame() const;
    const std::optional<QRectF> &pendingFrame() const { return m_pendingFrame; }
    const std::optional<Cluster> &editingCluster() const { return m_editingCluster; }
    const std::optional<QString> &inspectedPersonID() const { return m_inspectedPersonID; }
    bool showsProjectSettings() const { return m_showsProjectSettings; }
    bool showsAddMember() const { return m_showsAddMember; }
    bool showsChat() const { return m_showsChat; }
    const std::optional<QString> &liftedPersonID() const { return m_liftedPersonID; }
    const std::optional<QString> &pulsingPersonID() const { return m_pulsingPersonID; }
    bool isSearching() const { return m_isSearching; }
    const QString &searchText() const { return m_searchText; }
    const std::optional<FamiliarityTag> &editingTag() const { return m_editingTag; }
    // Whether the person's node can be dragged now: select mode with the free layout.
    bool nodesDraggable() const { return m_mode == Mode::Select && !m_project.layoutTree; }

    // --- Tools ---------------------------------------------------------------------------
    // A mode button turns its mode on from any other mode and off when it is on; every press
    // drops picked people and unfinished frames.
    void pressLink();
    void pressGroup();
    // Closes an open search; otherwise back to select mode with nothing picked.
    void escape();
    void resetTransientState();
    void setShowsProjectSettings(bool shown);
    void setShowsAddMember(bool shown);
    void setShowsChat(bool shown);
    void setInspectedPersonID(const std::optional<QString> &id);

    // --- Nodes ---------------------------------------------------------------------------
    // Select mode opens the inspector; link mode picks the first person, takes it back, or
    // picks the second; group mode does nothing.
    void clickNode(const QString &id);
    // A move of the drag of a node by `translation` map points; ignored where nodes cannot be
    // dragged.
    void nodeDragChanged(const QString &id, QPointF translation);
    // A drop over 1 point saves the position; the node stays where it fell until then.
    void nodeDragEnded(const QString &id, QPointF translation);
    void addToGroup(const QString &personID, const QString &clusterID);

    // --- Links ---------------------------------------------------------------------------
    // Links the two picked people; the mode stays, so the next link can be picked at once.
    void createLink(LinkKind kind, const QString &label);
    // The form's cancel drops both picks; closing its modal drops only the second.
    void cancelLink();
    void closeLinkForm();

    // --- Groups --------------------------------------------------------------------------
    void frameDragChanged(QPointF start, QPointF current);
    void frameDragEnded(QPointF end);
    // A group of the members inside the pending frame; back to select mode.
    void createClusterFromFrame(const QString &name, const QString &colorHex);
    void cancelPendingFrame();
    void editCluster(const Cluster &cluster);
    void saveEditedCluster(const QString &name, const QString &colorHex);
    void deleteEditedCluster();
    void cancelEditCluster();

    // --- Search and layout ---------------------------------------------------------------
    void openSearch();
    void closeSearch();
    void setSearchText(const QString &text);
    // Return in the search field: jumps to the first hit.
    void submitSearch();
    // Centres the person, selects it in the people model and starts the pulse; nothing when
    // the layout has no position for it. Answers the pulse's number for finishPulse.
    std::optional<int> jumpToPerson(const QString &id);
    // The end of a pulse; an older pulse's end leaves a newer one alone.
    void finishPulse(int pulse);
    void setLayoutTree(bool layoutTree);

    // --- Familiarity filter and categories ------------------------------------------------
    void selectFilter(const FamiliarityFilter &filter);
    // Opens the category form on a new category, or on a copy of one to rename.
    void newCategory();
    void renameCategory(const FamiliarityTag &tag);
    void closeCategoryForm();
    // Saves the form's category and closes the form; a blank name saves nothing and keeps it open.
    bool saveCategory(const QString &name, const QString &emoji);
    void deleteCategory(const QString &tagID);

Q_SIGNALS:
    // The project, the layout, the faded set or the hits.
    void contentChanged();
    // Any field of the screen state.
    void stateChanged();
    // A jump started the pulse of this number.
    void pulseStarted(int pulse);

private:
    void followPeople();
    void recompute();
    void recomputeFilters();
    template <typename T> void assign(T &field, const T &value);

    PeopleViewModel &m_people;
    PeopleProject m_project;
    NodeDragState m_drag;
    CanvasViewportState m_viewport;
    MapLayout m_layout;
    QSet<QString> m_dimmedIDs;
    QList<PersonNode> m_searchHits;

    Mode m_mode = Mode::Select;
    std::optional<QString> m_linkFromID;
    std::optional<QString> m_linkToID;
    std::optional<QPointF> m_frameStart;
    std::optional<QPointF> m_frameEnd;
    std::optional<QRectF> m_pendingFrame;
    std::optional<Cluster> m_editingCluster;
    std::optional<QString> m_inspectedPersonID;
    bool m_showsProjectSettings = false;
    bool m_showsAddMember = false;
    bool m_showsChat = false;
    std::optional<QString> m_liftedPersonID;
    std::optional<QString> m_pulsingPersonID;
    int m_pulse = 0;
    bool m_isSearching = false;
    QString m_searchText;
    std::optional<FamiliarityTag> m_editingTag;
};

} // namespace talvor
