#pragma once

#include "reminders/model/RecoveredReminderDraft.h"
#include "reminders/model/ReminderCalendar.h"
#include "reminders/model/ReminderFilter.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/RowFocus.h"
#include "reminders/sidebar/model/SidebarSections.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace talvor {

class DurableDraftMirror;
class NewReminderDrafts;
class LinksViewModel;
class ListIconStore;
class RemindersSidebarHost;
class ToastCenter;

// The state of the reminders sidebar: its sections (rebuilt once per change of the
// reminders, the filter, the list order or the links, never while painting), which sections
// the user opened or closed by hand, the one row whose inline editor is open, the set of
// reminders linked to the event in the editor, the recovered-draft banner and the auto-place
// flow. Data changes only through the models' operations. Main thread only.
class RemindersSidebarModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        ListIconStore &listIcons;
        LinksViewModel &links;
        RemindersSidebarHost &host;
        // The program's toasts; none shows nothing.
        ToastCenter *toasts = nullptr;
    };

    // The auto-place horizon in days.
    static constexpr int autoPlaceDays = 14;

    explicit RemindersSidebarModel(Services services, QObject *parent = nullptr);
    ~RemindersSidebarModel() override;

    const Services &services() const { return m_services; }
    // The durable mirror every inline editor of this sidebar writes through.
    // The drafts model's mirror.
    DurableDraftMirror &draftMirror() { return m_mirror; }
    // The texts of the sections' new-reminder fields, kept until they are added.
    NewReminderDrafts &newReminderDrafts() { return *m_newReminderDrafts; }

    // --- Sections -----------------------------------------------------------------------------
    const QList<SidebarSection> &sections() const { return m_sections; }
    // A section is open when the user chose so by hand, else unless all lists are collapsed.
    bool isExpanded(const QString &sectionKey) const;
    void toggleSection(const QString &sectionKey);
    // Whether reminders may be added to or dropped on the section's list.
    bool acceptsReminders(const SidebarSection &section) const;
    // Moves the dropped reminder to the section's list; false (refused) for the section of no
    // list or a list that does not take reminders.
    bool dropReminder(const SidebarSection &section, const QString &externalID);
    // Moves list `listID` to the place of `targetID` in the user's order; a refused change of
    // the order is told in a toast. Whether the order changed.
    bool moveList(const QString &listID, const QString &targetID);

    // --- Rows ---------------------------------------------------------------------------------
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &rowID);
    const std::optional<QSet<QString>> &focusSet() const { return m_focusSet; }
    ReminderRowFocus focusOf(const QString &externalID) const { return rowFocus(m_focusSet, externalID); }

    // --- Chips --------------------------------------------------------------------------------
    ReminderFilter filter() const;
    void setFilter(ReminderFilter filter);
    qsizetype count(ReminderFilter filter) const;
    bool listsCollapsed() const;
    void toggleAllLists();

    // --- Recovered drafts ---------------------------------------------------------------------
    bool showsDraftBanner() const;
    QList<RecoveredReminderDraft> recoveredDrafts() const;
    // The line shown while the draft file refuses writes; empty otherwise.
    QString draftStorageLine() const;
    std::optional<QString> rowID(const RecoveredReminderDraft &draft) const;
    // Opens the editor of the draft's row; nothing when the row is not open.
    void openRecoveredDraft(const RecoveredReminderDraft &draft);
    void discardRecoveredDraft(const QString &key);

    // --- Auto-placing -------------------------------------------------------------------------
    bool isProposing() const { return m_isProposing; }
    bool isApplying() const { return m_isApplying; }
    // The button takes no press while a proposal is computed or applied.
    bool canAutoPlace() const { return !m_isProposing && !m_isApplying; }
    const QList<ScheduleProposal> &proposals() const { return m_proposals; }
    bool showsProposals() const { return m_showsProposals; }
    QCoro::Task<> requestProposals();
    void cancelProposals();
    QCoro::Task<> applyProposals();

Q_SIGNALS:
    void sectionsChanged();
    void expansionChanged();
    void selectionChanged();
    void focusChanged();
    void chipsChanged();
    void draftBannerChanged();
    void autoPlaceChanged();

private:
    // After a change of the open reminders: the one changed row alone when only one changed,
    // else every section anew.
    void followReminders();
    // Takes out the row `change.before` had and puts in the one of `change.after`, each in the
    // section and at the place a rebuild would give it; false when that is not one row's
    // change (a section would come, go or be named anew), and then the sections are to be
    // built anew.
    bool placeChangedRow(const RemindersViewModel::RowChange &change);
    void rebuildSections();
    void rankLists();
    void refreshFocus();
    void setProposing(bool proposing);

    Services m_services;
    DurableDraftMirror &m_mirror;
    std::unique_ptr<NewReminderDrafts> m_newReminderDrafts;
    ListRanking m_ranking;
    QList<SidebarSection> m_sections;
    // Today's bounds the sections were filtered with.
    std::optional<ReminderDueWindow> m_sectionsWindow;
    QHash<QString, bool> m_expandedByHand;
    std::optional<QString> m_selection;
    std::optional<QSet<QString>> m_focusSet;

    bool m_isProposing = false;
    bool m_isApplying = false;
    QList<ScheduleProposal> m_proposals;
    bool m_showsProposals = false;
};

} // namespace talvor
