#pragma once

#include <QMap>
#include <QString>

namespace talvor {

// Calls `changed(key, before, after)` for every key whose value differs between two maps, in
// key order, with null for the side that lacks the key; `same` compares two values. Maps that
// share their data differ nowhere and are not walked.
template <typename Value, typename Same, typename Changed>
void forEachDifference(const QMap<QString, Value> &before, const QMap<QString, Value> &after, Same same,
                       Changed changed)
{
    if (before.isSharedWith(after))
        return;
    auto old = before.cbegin();
    auto now = after.cbegin();
    while (old != before.cend() || now != after.cend()) {
        if (now == after.cend() || (old != before.cend() && old.key() < now.key())) {
            changed(old.key(), &*old, static_cast<const Value *>(nullptr));
            ++old;
        } else if (old == before.cend() || now.key() < old.key()) {
            changed(now.key(), static_cast<const Value *>(nullptr), &*now);
            ++now;
        } else {
            if (!same(*old, *now))
                changed(now.key(), &*old, &*now);
            ++old;
            ++now;
        }
    }
}

// The same for a map that differs from `after` at the keys of `members` alone, whose values
// there `members` holds: only those keys are looked at.
template <typename Value, typename Same, typename Changed>
void forEachDifferenceAt(const QMap<QString, Value> &members, const QMap<QString, Value> &after, Same same,
                         Changed changed)
{
    for (auto old = members.cbegin(); old != members.cend(); ++old) {
        const auto now = after.constFind(old.key());
        if (now == after.cend())
            changed(old.key(), &*old, static_cast<const Value *>(nullptr));
        else if (!same(*old, *now))
            changed(old.key(), &*old, &*now);
    }
}

} // namespace talvor
