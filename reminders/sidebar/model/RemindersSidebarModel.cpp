/*
 * Builds the sidebar's sections from the reminders model and keeps them current as reminders,
 * filter, list order, links and the event editor change. A single changed row is placed directly
 * when that is enough; otherwise the sections are built again and compared with the shown ones.
 * Expansion, selection, link focus and automatic placement are separate pieces of state, each
 * announced by its own signal. The services are shared with other parts of the program, so changes
 * arrive through their signals as well as through the methods here.
 */
#include "reminders/sidebar/model/RemindersSidebarModel.h"

#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "platform/eventstore/EventStore.h"
#include "reminders/model/ReminderOrders.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "reminders/sidebar/model/NewReminderDrafts.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"

#include <QPointer>

namespace talvor {
namespace {

// Takes the strings by value because the coroutine outlives the call in dropReminder that starts
// it; references to the caller's strings would dangle after the first suspension.
QCoro::Task<> moveReminder(RemindersViewModel &reminders, ReminderCalendar &calendar, QString externalID,
                           QString listID)
{
    QCoro::Task<bool> moving = reminders.moveReminder(externalID, listID, std::nullopt);
    // The calendar is reloaded only after a move that succeeded.
    if (co_await moving) {
        QCoro::Task<> reloading = calendar.reload();
        co_await reloading;
    }
}

} // namespace

RemindersSidebarModel::RemindersSidebarModel(Services services, QObject *parent)
    : QObject(parent), m_services(services),
      m_mirror(DurableDraftMirror::of(services.reminders.drafts())),
      m_newReminderDrafts(std::make_unique<NewReminderDrafts>())
{
    RemindersViewModel &reminders = m_services.reminders;
    ReminderDraftsModel &drafts = reminders.drafts();
    // Every change of the open reminders raises the reload tick after it.
    connect(&reminders, &RemindersViewModel::reloadTickChanged, this, &RemindersSidebarModel::followReminders);
    connect(&reminders, &RemindersViewModel::filterChanged, this, &RemindersSidebarModel::rebuildSections);
    connect(&reminders, &RemindersViewModel::listsCollapsedChanged, this, &RemindersSidebarModel::chipsChanged);
    connect(&reminders, &RemindersViewModel::listsCollapseTickChanged, this, [this] {
        // Collapsing or expanding all lists overrides the choices made section by section, so
        // these are forgotten and isExpanded falls back to the common state.
        m_expandedByHand.clear();
        Q_EMIT expansionChanged();
    });
    connect(&m_services.listIcons, &ListIconStore::orderChanged, this, [this] {
        // The ranking must be renewed first, since rebuildSections sorts by m_ranking and does not
        // read the order itself.
        rankLists();
        rebuildSections();
    });
    connect(&m_services.links, &LinksViewModel::linksChanged, this, &RemindersSidebarModel::refreshFocus);
    connect(&m_services.host, &RemindersSidebarHost::eventEditorChanged, this, &RemindersSidebarModel::refreshFocus);
    connect(&m_services.host, &RemindersSidebarHost::contextReminderIDChanged, this, [this] {
        // Only an emptied panel clears the selection; a change to another reminder leaves it as it
        // is.
        if (!m_services.host.contextReminderID())
            setSelection(std::nullopt);
    });
    connect(&drafts, &ReminderDraftsModel::recoveredDraftsChanged, this, &RemindersSidebarModel::draftBannerChanged);
    connect(&drafts, &ReminderDraftsModel::draftStorageIssueChanged, this,
            &RemindersSidebarModel::draftBannerChanged);
    // The first fill follows the same order as later updates: ranking, then the sections that use
    // it.
    rankLists();
    rebuildSections();
    refreshFocus();
}

RemindersSidebarModel::~RemindersSidebarModel() = default;

void RemindersSidebarModel::rankLists()
{
    m_ranking = ListRanking(m_services.listIcons.order());
}

void RemindersSidebarModel::followReminders()
{
    const std::optional<RemindersViewModel::RowChange> &change = m_services.reminders.lastRowChange();
    // A false answer means the change could not be settled on the spot, and the full rebuild takes
    // over. The chips are announced here because their counts can change even when no visible row
    // does.
    if (change && placeChangedRow(*change)) {
        Q_EMIT chipsChanged();
        return;
    }
    rebuildSections();
}

// Tries to apply one reminder's change to m_sections without building them again. It looks up
// where the old row stood and where the new one belongs, and edits the rows only when both are
// known. True means the sections are up to date; false asks the caller for a rebuild, and may come
// after the rows were already edited.
bool RemindersSidebarModel::placeChangedRow(const RemindersViewModel::RowChange &change)
{
    RemindersViewModel &reminders = m_services.reminders;
    const ReminderFilter filter = reminders.filter();
    const ReminderDueWindow window = reminders.dueWindow();
    // Another day filters every row anew.
    if (filter != ReminderFilter::All && window != m_sectionsWindow)
        return false;
    // Gives the index of the reminder's section, or -1 when no such section is shown.
    const auto sectionOf = [this](const Reminder &reminder) -> qsizetype {
        const QString key = sidebarSectionKey(reminder);
        const auto found = std::find_if(m_sections.cbegin(), m_sections.cend(),
                                        [&key](const SidebarSection &section) { return section.key == key; });
        return found == m_sections.cend() ? -1 : found - m_sections.cbegin();
    };
    qsizetype left = -1;
    qsizetype leftPlace = -1;
    // Before is unset for a new reminder and after is unset for one that is gone. With a filter
    // on, a change can also move a reminder in or out of view: if the old one passes and the new
    // one does not, the row only leaves.
    if (change.before && window.passes(filter, *change.before)) {
        left = sectionOf(*change.before);
        if (left < 0)
            return false;
        const QList<ReminderRowData> &items = m_sections.at(left).items;
        const auto found = std::find_if(items.cbegin(), items.cend(), [&change](const ReminderRowData &row) {
            return row.reminder == change.before;
        });
        // The shown rows do not match the reported change, so they cannot be patched.
        if (found == items.cend())
            return false;
        leftPlace = found - items.cbegin();
    }
    qsizetype entered = -1;
    if (change.after && window.passes(filter, *change.after)) {
        entered = sectionOf(*change.after);
        // The reminder needs a section that is not shown yet, and only a rebuild creates sections.
        if (entered < 0)
            return false;
    }
    // The last row of a section leaving it decides whether the section stays.
    if (left >= 0 && left != entered && m_sections.at(left).items.size() == 1)
        return false;

    // Neither row is shown.
    if (left < 0 && entered < 0)
        return true;
    // In place: a copy of a long list's rows costs more than the rest.
    if (left >= 0)
        m_sections[left].items.removeAt(leftPlace);
    // The place is found after the old row was removed. For rows A, B, C with B edited, the list
    // is A, C at this point; a place of 1 gives A, B, C again. Searching before the removal could
    // be off by one.
    if (entered >= 0) {
        QList<ReminderRowData> &items = m_sections[entered].items;
        const qsizetype place = newestCreatedFirstPlace(
            items, *change.after, [](const ReminderRowData &row) -> const Reminder & { return *row.reminder; });
        items.insert(place, reminders.rowData(change.after));
    }
    // A section is named after the list of its first row.
    for (const qsizetype changed : {left, entered}) {
        if (changed < 0)
            continue;
        const SidebarSection &section = m_sections.at(changed);
        // Taking the first row is valid here: a section losing its only row to another section or
        // to the filter returned false above, and a section that was entered has just received a
        // row.
        const SidebarSection named = sidebarSectionOf(*section.items.front().reminder);
        if (named.key != section.key || named.name != section.name || named.color != section.color ||
            named.calendarID != section.calendarID)
            return false;
    }
    // Reached also when a row is replaced within one section, where left and entered are equal and
    // the loop checks the same section twice.
    Q_EMIT sectionsChanged();
    return true;
}

// Builds all sections from the filtered reminders and swaps them in only if they differ from the
// shown ones.
void RemindersSidebarModel::rebuildSections()
{
    RemindersViewModel &reminders = m_services.reminders;
    SidebarSectionInput input;
    // The window used for filtering is remembered, so placeChangedRow can tell when the day has
    // moved on since this rebuild.
    m_sectionsWindow = reminders.dueWindow();
    input.reminders = talvor::filteredReminders(reminders.unscheduled(), reminders.filter(), *m_sectionsWindow);
    // Lists without reminders appear only when no filter is on; under a filter, sections come from
    // the matching reminders alone.
    input.includeEmptyLists = reminders.filter() == ReminderFilter::All;
    if (input.includeEmptyLists)
        input.visibleLists = reminders.visibleLists();
    // The rows are taken from the cache in one pass, which checks the interface language once.
    const SharedReminderRows rows = reminders.sharedRows(input.reminders);
    // A cursor into the shared rows. It advances only when the reminder asked for is the next one;
    // any other request leaves it in place and gets its row from the model.
    qsizetype next = 0;
    input.rowOf = [&](const ReminderPtr &reminder) {
        // Asked for in the order of the reminders.
        if (next < rows.positions.size() && rows.at(next)->reminder == reminder)
            return *rows.at(next++);
        return reminders.rowData(reminder);
    };
    QList<SidebarSection> sections = buildSidebarSections(input, m_ranking);
    // Sent before the comparison, because counts can change while the rows shown under the current
    // filter stay the same.
    Q_EMIT chipsChanged();
    if (sameReminderRows(sections, m_sections))
        return;
    m_sections = std::move(sections);
    Q_EMIT sectionsChanged();
}

void RemindersSidebarModel::refreshFocus()
{
    // No set and an empty set are different values to this comparison, so going from one to the
    // other is announced too.
    std::optional<QSet<QString>> focus = linkedReminderIDs(m_services.host.editedEventLinkID(), m_services.links);
    if (focus == m_focusSet)
        return;
    m_focusSet = std::move(focus);
    Q_EMIT focusChanged();
}

bool RemindersSidebarModel::isExpanded(const QString &sectionKey) const
{
    // A choice made by hand wins over the common state. With all lists collapsed, toggling one
    // section stores true for it, and it alone opens.
    const auto chosen = m_expandedByHand.constFind(sectionKey);
    if (chosen != m_expandedByHand.cend())
        return *chosen;
    return !m_services.reminders.listsCollapsed();
}

void RemindersSidebarModel::toggleSection(const QString &sectionKey)
{
    m_expandedByHand.insert(sectionKey, !isExpanded(sectionKey));
    Q_EMIT expansionChanged();
}

bool RemindersSidebarModel::acceptsReminders(const SidebarSection &section) const
{
    const QList<StoreCalendar> writable = m_services.reminders.writableLists();
    // The section of no list accepts when at least one list is writable, although dropReminder
    // turns such a section down.
    if (!section.calendarID)
        return !writable.isEmpty();
    return std::any_of(writable.cbegin(), writable.cend(),
                       [&](const StoreCalendar &list) { return list.identifier == *section.calendarID; });
}

bool RemindersSidebarModel::dropReminder(const SidebarSection &section, const QString &externalID)
{
    // A reminder dropped on the section of no list would have nowhere to go.
    if (!section.calendarID || !acceptsReminders(section))
        return false;
    // The move runs on after this function returns; dropping the task object does not cancel it.
    // True therefore means the move was started, not that it succeeded.
    QCoro::Task<> detached = moveReminder(m_services.reminders, m_services.calendar, externalID, *section.calendarID);
    Q_UNUSED(detached);
    return true;
}

// Gathers the lists in display order and lets ListIconStore move one to the other's place. It
// reads the lists from the store itself, so the order passed on covers the store's reminder lists
// and not just the sections shown.
bool RemindersSidebarModel::moveList(const QString &listID, const QString &targetID)
{
    if (listID == targetID)
        return false;
    StoreGateway &storeGateway = m_services.reminders.storeGateway();
    QList<StoreCalendar> lists;
    // Without full access the list stays empty, so neither identifier is found below and nothing
    // moves.
    if (storeGateway.reminderAccess() == StoreGateway::Access::FullAccess)
        lists = storeGateway.store().calendars(EntityType::Reminder);
    // ListIconStore::moveList works with positions, so the identifiers have to be in the order the
    // user sees.
    m_services.listIcons.sortLists(
        lists, [](const StoreCalendar &list) { return list.identifier; },
        [](const StoreCalendar &list) { return list.title; });
    QStringList identifiers;
    for (const StoreCalendar &list : lists)
        identifiers.append(list.identifier);
    // Equal and unknown identifiers are ruled out before the call, so a false answer from it means
    // the journal refused the order. Only that case deserves the toast.
    if (!identifiers.contains(listID) || !identifiers.contains(targetID))
        return false;
    if (m_services.listIcons.moveList(listID, targetID, identifiers))
        return true;
    // The toast center is optional; without it the failure is only returned.
    if (m_services.toasts)
        m_services.toasts->show(
            localized(u"Не удалось сохранить порядок списков", u"Couldn't save the order of the lists"), true);
    return false;
}

void RemindersSidebarModel::setSelection(const std::optional<QString> &rowID)
{
    if (rowID == m_selection)
        return;
    m_selection = rowID;
    Q_EMIT selectionChanged();
}

ReminderFilter RemindersSidebarModel::filter() const
{
    return m_services.reminders.filter();
}

void RemindersSidebarModel::setFilter(ReminderFilter filter)
{
    if (filter != m_services.reminders.filter())
        m_services.reminders.setFilter(filter);
}

qsizetype RemindersSidebarModel::count(ReminderFilter filter) const
{
    return m_services.reminders.reminderCount(filter);
}

bool RemindersSidebarModel::listsCollapsed() const
{
    return m_services.reminders.listsCollapsed();
}

void RemindersSidebarModel::toggleAllLists()
{
    m_services.reminders.setAllListsCollapsed(!m_services.reminders.listsCollapsed());
}

bool RemindersSidebarModel::showsDraftBanner() const
{
    const ReminderDraftsModel &drafts = m_services.reminders.drafts();
    return !drafts.recoveredDrafts().isEmpty() || !draftStorageLine().isEmpty();
}

QList<RecoveredReminderDraft> RemindersSidebarModel::recoveredDrafts() const
{
    return m_services.reminders.drafts().recoveredDrafts();
}

QString RemindersSidebarModel::draftStorageLine() const
{
    const std::optional<LocalStoreIssue> &issue = m_services.reminders.drafts().draftStorageIssue();
    // An issue that does not block writes gives no line, and so does not raise the banner by
    // itself.
    if (!issue || !issue->blocksWrites)
        return {};
    return localized(u"Черновики не сохраняются на диск, поэтому падение снова их потеряет: ",
                     u"Drafts aren't being saved to disk, so a crash would lose them again: ") +
        issue->message;
}

std::optional<QString> RemindersSidebarModel::rowID(const RecoveredReminderDraft &draft) const
{
    return m_services.reminders.drafts().rowID(draft);
}

void RemindersSidebarModel::openRecoveredDraft(const RecoveredReminderDraft &draft)
{
    // A draft whose row cannot be found leaves the selection unchanged.
    if (const std::optional<QString> row = rowID(draft))
        setSelection(row);
}

void RemindersSidebarModel::discardRecoveredDraft(const QString &key)
{
    // The draft is dropped from the mirror as well as from the drafts model, since both are asked
    // to forget the same key.
    m_mirror.drop(key);
    m_services.reminders.drafts().discardRecoveredDraft(key);
}

void RemindersSidebarModel::setProposing(bool proposing)
{
    m_isProposing = proposing;
    Q_EMIT autoPlaceChanged();
}

QCoro::Task<> RemindersSidebarModel::requestProposals()
{
    if (!canAutoPlace())
        co_return;
    const QPointer self(this);
    // Set before the await, so that views can show the search while it runs.
    setProposing(true);
    QCoro::Task<QList<ScheduleProposal>> proposing =
        m_services.calendar.proposeSchedule(autoPlaceDays);
    QList<ScheduleProposal> proposals = co_await proposing;
    if (!self)
        co_return;
    self->m_proposals = std::move(proposals);
    // An empty result opens no proposals, and the search simply ends.
    self->m_showsProposals = !self->m_proposals.isEmpty();
    // Comes last because its signal also announces the two values set just above.
    self->setProposing(false);
}

void RemindersSidebarModel::cancelProposals()
{
    if (!m_showsProposals)
        return;
    // Only the flag is cleared; the proposals stay in m_proposals until the next request replaces
    // them, and applyProposals refuses them while the flag is off.
    m_showsProposals = false;
    Q_EMIT autoPlaceChanged();
}

QCoro::Task<> RemindersSidebarModel::applyProposals()
{
    if (!m_showsProposals || m_isApplying)
        co_return;
    const QPointer self(this);
    // A copy of its own, because a new request could replace m_proposals while these are being
    // written.
    const QList<ScheduleProposal> proposals = m_proposals;
    // Both flags change before the await, so a second call returns at the check above instead of
    // writing the same proposals twice.
    m_showsProposals = false;
    m_isApplying = true;
    Q_EMIT autoPlaceChanged();
    QCoro::Task<int> applying = m_services.calendar.applyScheduleProposals(proposals);
    const int written = co_await applying;
    Q_UNUSED(written); // the calendar model reports what it could not write
    // The writing finishes even if the sidebar is gone; only the flag and its signal are skipped.
    if (!self)
        co_return;
    self->m_isApplying = false;
    Q_EMIT self->autoPlaceChanged();
}

} // namespace talvor
