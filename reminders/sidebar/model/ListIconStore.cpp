/*
 * Keeps the list order in memory and in the defaults: moveList works out a new order, reorder
 * offers it to the journal, and setOrder writes and announces it.
 */
#include "reminders/sidebar/model/ListIconStore.h"

#include "platform/defaults/UserDefaults.h"

namespace talvor {

using namespace Qt::StringLiterals;

const QString ListIconStore::orderKey = u"listOrder"_s;

ListIconStore::ListIconStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_order(defaults.stringArray(orderKey).value_or(QStringList()))
{
}

void ListIconStore::setOrder(const QStringList &order)
{
    (void)m_defaults.set(orderKey, DefaultsValue(order));
    if (order == m_order)
        return;
    m_order = order;
    Q_EMIT orderChanged();
}

bool ListIconStore::reorder(const QStringList &order)
{
    JournalTicket ticket;
    if (m_planningJournal) {
        // The journal sees the old order, so this has to come before setOrder replaces m_order.
        auto recorded = m_planningJournal(m_order, order);
        if (!recorded)
            return false;
        ticket = std::move(recorded).value();
    }
    setOrder(order);
    ticket.committed();
    return true;
}

bool ListIconStore::moveList(const QString &id, const QString &target, const QStringList &identifiers)
{
    if (id == target)
        return false;
    const qsizetype from = identifiers.indexOf(id);
    const qsizetype to = identifiers.indexOf(target);
    if (from < 0 || to < 0)
        return false;
    QStringList moved = identifiers;
    moved.removeAt(from);
    // The index was taken before the removal. In A, B, C, D, moving A to C gives B, C, A, D;
    // moving D to B gives A, D, B, C.
    moved.insert(to, id);
    for (const QString &known : m_order) {
        if (!moved.contains(known))
            moved.append(known);
    }
    return reorder(moved);
}

} // namespace talvor
