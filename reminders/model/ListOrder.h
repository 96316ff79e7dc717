#pragma once

#include <QCollator>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace talvor {

// The order of reminder lists wherever they stand side by side (the sidebar's sections, the
// board's columns, the lists pane, the list menus): by rank, then by title.

// The place of each list in the user's order, built once per change of the order: a list
// ranks at its first position; lists not in the order rank after every listed one.
class ListRanking {
public:
    static constexpr qsizetype unlisted = std::numeric_limits<qsizetype>::max();

    ListRanking() = default;
    explicit ListRanking(const QStringList &order);

    qsizetype rank(const std::optional<QString> &calendarID) const;

private:
    QHash<QString, qsizetype> m_ranks;
};

// Lists of equal rank by title, ascending, in the collation of the interface language.
class ListTitleOrder {
public:
    ListTitleOrder();

    bool operator()(const QString &a, const QString &b) const { return m_collator.compare(a, b) < 0; }

private:
    QCollator m_collator;
};

// Sorts lists by their rank in `ranking`, then by title; lists that compare equal keep their
// order.
template <typename List, typename IdOf, typename TitleOf>
void sortListsInOrder(List &lists, const ListRanking &ranking, IdOf idOf, TitleOf titleOf)
{
    const ListTitleOrder byTitle;
    std::stable_sort(lists.begin(), lists.end(), [&](const auto &a, const auto &b) {
        const qsizetype rankA = ranking.rank(idOf(a));
        const qsizetype rankB = ranking.rank(idOf(b));
        if (rankA != rankB)
            return rankA < rankB;
        return byTitle(titleOf(a), titleOf(b));
    });
}

} // namespace talvor
