#pragma once

#include "core/JournalTicket.h"
#include "core/Result.h"
#include "reminders/model/ListOrder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace talvor {

class UserDefaults;

// The user's order of the reminder lists: calendar identifiers, kept under "listOrder" in the
// user defaults and carried into planning sync through the journal hook. Identifiers of lists
// that are gone stay at the end; duplicates are kept, a list ranking at its first place. Read
// once at creation. Main thread only.
class ListIconStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList order READ order WRITE setOrder NOTIFY orderChanged)

public:
    static const QString orderKey;

    // Records an order change before it is stored, given the current and the new order; its
    // error's description refuses the change.
    using PlanningJournal = std::function<Result<JournalTicket, QString>(const QStringList &current,
                                                                          const QStringList &next)>;

    // `defaults` outlives the store.
    explicit ListIconStore(UserDefaults &defaults, QObject *parent = nullptr);

    const QStringList &order() const { return m_order; }
    // Stores and writes the order without the journal (the planning coordinator applying an
    // order from sync); an equal order notifies nobody. A failed write keeps the order for
    // this run, as the defaults do.
    void setOrder(const QStringList &order);

    // Installed by the planning coordinator when planning sync starts.
    void setPlanningJournal(PlanningJournal journal) { m_planningJournal = std::move(journal); }

    // The user's new order: journalled first, when a hook is installed; a refusal leaves the
    // order as it was. Whether the order was taken.
    bool reorder(const QStringList &order);

    // Moves list `id` to the place of `target` among `identifiers` (every list in display
    // order): down lands just after the target, up just before it; identifiers of the order
    // missing from `identifiers` follow in their order. Nothing happens when the two are
    // equal or either is missing.
    bool moveList(const QString &id, const QString &target, const QStringList &identifiers);

    // Sorts lists side by side in the user's order (ListOrder.h).
    template <typename List, typename IdOf, typename TitleOf>
    void sortLists(List &lists, IdOf idOf, TitleOf titleOf) const
    {
        sortListsInOrder(lists, ListRanking(m_order), idOf, titleOf);
    }

Q_SIGNALS:
    void orderChanged();

private:

    UserDefaults &m_defaults;
    PlanningJournal m_planningJournal;
    QStringList m_order;
};

} // namespace talvor
