#pragma once

#include "app/planning/LiveLocators.h"

#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

// A missing-reference check's answer with the live locators it was asked about. A reference's
// answer depends on its own locators and the calendar store alone: while the store is as it
// was, a check over other locators has to look only at the references whose locators differ.
struct KnownMissingReferences {
    QList<LiveLocator> locators;
    QSet<QString> missing;

    // What a check over `locators` takes from this answer and what it has to ask.
    struct Split {
        // The missing references of this answer whose locators are the same in `locators`.
        QSet<QString> known;
        // The locators of every other reference of `locators`, in their order.
        QList<LiveLocator> toAsk;
    };
    Split split(const QList<LiveLocator> &locators) const;
};

} // namespace talvor
