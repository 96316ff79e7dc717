#pragma once

#include "settings/localdata/LocalDataInventory.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace talvor {

// The state of the local data section: the inventory shown (built only when asked), the parts
// ticked for deletion, the inline confirmation and the outcome of the last deletion. A result
// kept from this run's launch (a deletion that partly failed, a request that had to be
// dropped) shows until the user builds the inventory.
class LocalDataSection : public QObject {
    Q_OBJECT

public:
    using Kind = LocalDataInventory::Kind;
    using LocationsProvider = std::function<std::optional<LocalDataInventory::Locations>()>;

    explicit LocalDataSection(LocationsProvider locations, std::optional<LocalDataInventory::EraseResult> launchResult = {},
                              QObject *parent = nullptr);

    const QList<LocalDataInventory::Entry> &entries() const { return m_entries; }
    bool isSelected(Kind kind) const { return m_selected.contains(kind); }
    int selectedCount() const { return int(m_selected.size()); }
    bool confirmationShown() const { return m_confirmationShown; }
    // A confirmed deletion is waiting for the secret service.
    bool isDeleting() const { return m_deleting; }
    // The outcome of the last deletion, or of the launch's.
    const std::optional<LocalDataInventory::EraseResult> &result() const { return m_result; }
    bool resultIsFromLaunch() const { return m_resultFromLaunch; }

    // "Show" while nothing is listed, "Refresh" after.
    QString refreshTitle() const;
    QString selectionText() const;
    // "Sections scheduled: n · deleted now: m", or the launch's outcome.
    QString resultLine() const;
    // The parts the confirmation names, with their sizes.
    QStringList confirmationLines() const;
    // The size shown in a row; empty for the settings and the passwords.
    static QString sizeText(const LocalDataInventory::Entry &entry);

    // Builds the inventory again and ticks every part that is the user's own records.
    void refresh();
    void setSelected(Kind kind, bool selected);
    void askToDelete();
    void cancelDeletion();
    // Schedules the deletion of the ticked parts, then lists the inventory again. The deletion
    // runs to its end when the section goes meanwhile.
    QCoro::Task<> confirmDeletion();

Q_SIGNALS:
    void changed();

private:
    QList<LocalDataInventory::Entry> selectedEntries() const;

    LocationsProvider m_locations;
    QList<LocalDataInventory::Entry> m_entries;
    QSet<Kind> m_selected;
    bool m_confirmationShown = false;
    bool m_deleting = false;
    std::optional<LocalDataInventory::EraseResult> m_result;
    bool m_resultFromLaunch = false;
};

} // namespace talvor
