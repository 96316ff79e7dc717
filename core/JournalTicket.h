#pragma once

#include <functional>

namespace talvor {

// What a journal hook hands back for a change it recorded before the change is written. The
// owner of the change runs `commit` once the change reached the disk, or `abort` when the
// write failed, so that the journal keeps no open entry for a change that never happened.
// Exactly one of them runs; either may be empty.
struct JournalTicket {
    JournalTicket() = default;
    JournalTicket(std::function<void()> onCommit, std::function<void()> onAbort = {})
        : commit(std::move(onCommit)), abort(std::move(onAbort))
    {
    }

    std::function<void()> commit;
    std::function<void()> abort;

    void committed() const
    {
        if (commit)
            commit();
    }
    void aborted() const
    {
        if (abort)
            abort();
    }
};

} // namespace talvor
