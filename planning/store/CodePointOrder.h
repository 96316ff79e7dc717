#pragma once

#include "core/TextFolding.h"

#include <QMap>
#include <QString>

#include <algorithm>
#include <vector>

namespace talvor {

// The entries of `map` in ascending code-point order of their keys. A QMap keeps UTF-16
// order, which is the same unless a key holds a character above U+FFFF, so its own order is
// taken when it holds and sorted again only when it does not.
template <typename Value>
std::vector<typename QMap<QString, Value>::const_iterator> inCodePointOrder(const QMap<QString, Value> &map)
{
    std::vector<typename QMap<QString, Value>::const_iterator> entries;
    entries.reserve(size_t(map.size()));
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        entries.push_back(entry);
    const auto byCodePoint = [](const auto &a, const auto &b) { return codePointLess(a.key(), b.key()); };
    if (!std::is_sorted(entries.begin(), entries.end(), byCodePoint))
        std::sort(entries.begin(), entries.end(), byCodePoint);
    return entries;
}

} // namespace talvor
