/*
 * Keeps the local data section's state and carries it from listing to deletion. refresh() builds
 * the inventory and ticks the parts that are not auxiliary, setSelected() edits the ticks,
 * askToDelete() opens the confirmation and confirmDeletion() erases the ticked parts and lists
 * again. Locations are fetched anew for each listing and each deletion, and may be absent. Changes
 * of state after construction are announced by changed().
 */
#include "settings/model/LocalDataSection.h"

#include "core/ByteCountText.h"
#include "core/LocalizedText.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace talvor {

namespace Inventory = LocalDataInventory;

LocalDataSection::LocalDataSection(LocationsProvider locations, std::optional<Inventory::EraseResult> launchResult,
                                   QObject *parent)
    : QObject(parent), m_locations(std::move(locations))
{
    // A launch result without failures is dropped, so resultLine() stays empty after a launch
    // where nothing went wrong.
    if (launchResult && !launchResult->failures.isEmpty()) {
        m_result = std::move(launchResult);
        m_resultFromLaunch = true;
    }
}

QString LocalDataSection::refreshTitle() const
{
    return m_entries.isEmpty() ? localized(u"Показать", u"Show") : localized(u"Обновить", u"Refresh");
}

QString LocalDataSection::selectionText() const
{
    return localizedFormat(u"Выбрано разделов: %d", u"Selected sections: %d", {qint64(selectedCount())});
}

QString LocalDataSection::resultLine() const
{
    if (!m_result)
        return QString();
    if (m_resultFromLaunch) {
        QString line = localizedFormat(u"При запуске удалено разделов: %d", u"Sections deleted at launch: %d",
                                       {qint64(m_result->erasedKinds.size())});
        return line;
    }
    QString line = localizedFormat(u"Запланировано разделов: %d", u"Sections scheduled: %d",
                                   {qint64(m_result->scheduledKinds.size())});
    if (!m_result->erasedKinds.isEmpty())
        line += u" · "_s + localizedFormat(u"удалено сейчас: %d", u"deleted now: %d", {qint64(m_result->erasedKinds.size())});
    return line;
}

QString LocalDataSection::sizeText(const Inventory::Entry &entry)
{
    if (entry.kind == Kind::Settings || entry.kind == Kind::Credentials)
        return QString();
    return byteCountText(entry.size);
}

QStringList LocalDataSection::confirmationLines() const
{
    QStringList lines;
    for (const Inventory::Entry &entry : selectedEntries()) {
        QString line = u"• "_s + Inventory::title(entry.kind);
        // Sizes are left out for the settings and credentials, as in sizeText(), and also for a
        // part of zero bytes.
        if (entry.size >= 1 && entry.kind != Kind::Settings && entry.kind != Kind::Credentials)
            line += u" · "_s + byteCountText(entry.size);
        lines.append(line);
    }
    return lines;
}

void LocalDataSection::refresh()
{
    m_result.reset();
    m_resultFromLaunch = false;
    const std::optional<Inventory::Locations> locations = m_locations();
    if (!locations) {
        m_entries.clear();
        Q_EMIT changed();
        return;
    }
    m_entries = Inventory::buildInventory(*locations);
    // Earlier ticks are not carried over: the selection starts again from the kinds that are not
    // auxiliary.
    m_selected.clear();
    for (const Inventory::Entry &entry : std::as_const(m_entries))
        if (!Inventory::isAuxiliary(entry.kind))
            m_selected.insert(entry.kind);
    Q_EMIT changed();
}

void LocalDataSection::setSelected(Kind kind, bool selected)
{
    if (selected == m_selected.contains(kind))
        return;
    if (selected)
        m_selected.insert(kind);
    else
        m_selected.remove(kind);
    // An open confirmation with nothing left to name closes itself.
    if (m_selected.isEmpty())
        m_confirmationShown = false;
    Q_EMIT changed();
}

void LocalDataSection::askToDelete()
{
    if (m_selected.isEmpty() || m_confirmationShown || m_deleting)
        return;
    m_confirmationShown = true;
    Q_EMIT changed();
}

void LocalDataSection::cancelDeletion()
{
    if (!m_confirmationShown)
        return;
    m_confirmationShown = false;
    Q_EMIT changed();
}

QCoro::Task<> LocalDataSection::confirmDeletion()
{
    if (m_deleting)
        co_return;
    // The choice is copied before the wait, so ticks changed while the erasure runs don't alter
    // what is erased.
    const QList<Inventory::Entry> chosen = selectedEntries();
    m_confirmationShown = false;
    const std::optional<Inventory::Locations> locations = m_locations();
    if (!locations) {
        Q_EMIT changed();
        co_return;
    }
    // Set before the first suspension, so a second call made meanwhile returns at the top.
    m_deleting = true;
    Q_EMIT changed();
    // The section can be destroyed during the wait. The locals live in the coroutine's frame, so
    // the erasure can still finish, but no member may be touched until this pointer is checked.
    const QPointer<LocalDataSection> self(this);
    QCoro::Task<Inventory::EraseResult> erasing = Inventory::scheduleErasure(chosen, *locations);
    Inventory::EraseResult result = co_await erasing;
    if (!self)
        co_return;
    m_deleting = false;
    m_result = std::move(result);
    m_resultFromLaunch = false;
    m_entries = Inventory::buildInventory(*locations);
    m_selected.clear();
    Q_EMIT changed();
}

// Follows the inventory's order, since the set has none of its own; a ticked kind without an entry
// is skipped.
QList<Inventory::Entry> LocalDataSection::selectedEntries() const
{
    QList<Inventory::Entry> chosen;
    for (const Inventory::Entry &entry : m_entries)
        if (m_selected.contains(entry.kind))
            chosen.append(entry);
    return chosen;
}

} // namespace talvor
