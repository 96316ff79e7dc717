#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace talvor {

// Reads the item files of a folder while it is being listed: the names go out in small batches
// as the listing finds them, so that the reads of a large folder begin before its listing ends.
class ListedReads {
public:
    // The names (bytes) one batch of the listing gave, and by name what `read` gave for it;
    // `T` is default-constructible and movable.
    template <typename T> struct Batch {
        std::vector<QByteArray> names;
        std::vector<T> found;
    };
    template <typename T> using Found = std::vector<std::unique_ptr<Batch<T>>>;

    // Calls `read` once for each item file name of the folder at `path` (by name: not hidden,
    // ending in ".ics") and answers what it gave, by batch in the listing's order; none for a
    // folder that cannot be listed. The caller lists; one more thread joins the reads for each
    // `perThread` names listed, up to eight (no more than the processor runs at once), and the
    // caller reads too once the listing ends. `read` is called from those threads at once.
    template <typename T> static Found<T> of(const QString &path, size_t perThread, const std::function<T(const QByteArray &)> &read)
    {
        Found<T> batches;
        const bool listed = run(
            path, perThread,
            // What stays of a batch is made by the lister: the reading threads' memory holds
            // only what they free again, which the system can take back once they end.
            [&batches](std::vector<QByteArray> names) {
                batches.push_back(std::make_unique<Batch<T>>());
                batches.back()->found.resize(names.size());
                batches.back()->names = std::move(names);
                return batches.back().get();
            },
            [&read](void *batch) {
                auto &taken = *static_cast<Batch<T> *>(batch);
                for (size_t i = 0; i < taken.names.size(); ++i)
                    taken.found[i] = read(taken.names[i]);
            });
        if (!listed)
            batches.clear();
        return batches;
    }

    // Whether the entry `name` (bytes) is an item file by its name: not hidden, ending in ".ics".
    static bool isItemFileName(QByteArrayView name);

private:
    // Lists the folder, hands each batch of names to `keep` (under the feed's lock), which
    // answers what `work` is later given for it, on one of the threads. Answers whether the
    // folder could be listed.
    static bool run(const QString &path, size_t perThread, const std::function<void *(std::vector<QByteArray>)> &keep,
                    const std::function<void(void *)> &work);
};

} // namespace talvor
