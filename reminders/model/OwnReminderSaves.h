#pragma once

#include "store/gateway/ExternalEditRevision.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The revisions of reminders that this program's own saves replaced, and what each save left.
// An edit made against a replaced revision was made against our own write (the user typed on
// while the save ran), so it is checked against the revision that write left: it conflicts
// only when another program changed the reminder after us. Main thread only.
class OwnReminderSaves {
public:
    // The most replaced revisions kept per reminder.
    static constexpr qsizetype capacity = 16;

    // The revision to check in place of `revision`: what our last save of that reminder left
    // when `revision` is one it replaced, else `revision` itself.
    std::optional<ExternalEditRevision> current(const std::optional<ExternalEditRevision> &revision) const;

    // A save of ours replaced `replaced` and left `saved`.
    void record(const ExternalEditRevision &replaced, const ExternalEditRevision &saved);

private:
    struct Saves {
        QList<ExternalEditRevision> replaced;
        ExternalEditRevision latest;
    };

    // By the reminder's calendar item identifier.
    QHash<QString, Saves> m_saves;
};

} // namespace talvor
