/*
 * Turns the user's order into a hash of positions, so that a sort looks ranks up instead of
 * searching the order.
 */
#include "reminders/model/ListOrder.h"

#include "core/LocalizedText.h"

namespace talvor {

ListRanking::ListRanking(const QStringList &order)
{
    m_ranks.reserve(order.size());
    for (qsizetype position = 0; position < order.size(); ++position) {
        // insert() would overwrite: for A, B, A the list A stays at 0.
        if (!m_ranks.contains(order.at(position)))
            m_ranks.insert(order.at(position), position);
    }
}

qsizetype ListRanking::rank(const std::optional<QString> &calendarID) const
{
    return calendarID ? m_ranks.value(*calendarID, unlisted) : unlisted;
}

ListTitleOrder::ListTitleOrder() : m_collator(localizedLocale()) {}

} // namespace talvor
