/*
 * Connects the board's content to the reminders, the list order and the settings. Signals from
 * those sources lead to `rebuild`, which replaces the whole content and then emits
 * `contentChanged`; the filter is kept apart and has its own signal. Setters for the column count
 * and the hidden lists only write to the settings, and the board follows through the connections
 * made in the constructor.
 */
#include "reminders/board/model/BoardWorkspaceModel.h"

#include "diagnostics/DiagnosticsCenter.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "preferences/AppSettings.h"

namespace talvor {

BoardWorkspaceModel::BoardWorkspaceModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    RemindersViewModel &reminders = m_services.reminders;
    // Every change of the open reminders raises the reload tick right after it: one rebuild
    // per change, built once the rows of the new tick can be cached.
    connect(&reminders, &RemindersViewModel::reloadTickChanged, this, &BoardWorkspaceModel::rebuild);
    connect(&m_services.listIcons, &ListIconStore::orderChanged, this, &BoardWorkspaceModel::rebuild);
    connect(&m_services.settings, &AppSettings::boardHiddenListIDsChanged, this, &BoardWorkspaceModel::rebuild);
    // The column count changes how many columns fit, not what they hold, so the views are told
    // without a rebuild.
    connect(&m_services.settings, &AppSettings::boardColumnCountChanged, this, &BoardWorkspaceModel::contentChanged);
    connect(&m_services.settings, &AppSettings::hiddenCalendarIDsChanged, this, &BoardWorkspaceModel::rebuild);
    // Fills the content at once, so that it can be read before the first signal arrives.
    rebuild();
}

void BoardWorkspaceModel::rebuild()
{
    RemindersViewModel &reminders = m_services.reminders;
    // `BoardContent` calls the row callback inside its constructor and does not keep it.
    m_content = BoardContent({reminders.visibleLists(), m_services.listIcons.order(),
                              m_services.settings.boardHiddenListIDs(), reminders.unscheduled()},
                             [&reminders](const QList<ReminderPtr> &shown) { return reminders.sharedRows(shown); });
    Q_EMIT contentChanged();
}

BoardDays BoardWorkspaceModel::days() const
{
    // The clock is read on each call, so counts asked for after midnight use the new day without a
    // rebuild.
    return BoardDays(m_services.reminders.clock().now(), m_services.calendar);
}

void BoardWorkspaceModel::selectFilter(BoardFilter filter)
{
    // Choosing Today while Today is active gives All; choosing All while All is active leaves All.
    // The signal goes out in both cases.
    m_filter = filter == m_filter ? BoardFilter::All : filter;
    Q_EMIT filterChanged();
}

void BoardWorkspaceModel::leave()
{
    // Nothing changes when All is already chosen, so no signal is sent.
    if (m_filter == BoardFilter::All)
        return;
    m_filter = BoardFilter::All;
    Q_EMIT filterChanged();
}

qsizetype BoardWorkspaceModel::openCount() const
{
    // Taken from the reminders and not from the columns, so it can be larger than
    // `count(BoardFilter::All)`.
    return m_services.reminders.unscheduled().size();
}

int BoardWorkspaceModel::columnSetting() const
{
    return int(m_services.settings.boardColumnCount());
}

void BoardWorkspaceModel::setColumnSetting(int count)
{
    m_services.settings.setBoardColumnCount(count);
}

bool BoardWorkspaceModel::isShownOnBoard(const QString &listID) const
{
    return !m_services.settings.boardHiddenListIDs().contains(listID);
}

void BoardWorkspaceModel::toggleListOnBoard(const QString &listID)
{
    QSet<QString> hidden = m_services.settings.boardHiddenListIDs();
    // `remove` returns false when the list was not hidden, and only then is it inserted, so one
    // call flips the state either way.
    if (!hidden.remove(listID))
        hidden.insert(listID);
    m_services.settings.setBoardHiddenListIDs(hidden);
}

void BoardWorkspaceModel::recordOpened()
{
    m_services.diagnostics.recordFeatureUsed(DiagnosticFeature::Board, DiagnosticOperation::Open,
                                             DiagnosticOutcome::Success);
}

} // namespace talvor
