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
    // What the listing found in all: the names and their bytes, and whether they are every
    // item file of the folder.
    struct Listed {
        size_t names = 0;
        qsizetype nameBytes = 0;
        bool whole = true;
    };

    // Calls `read` once for each item file name (bytes) of the folder at `path` (by name: not
    // hidden, ending in ".ics"), and hands each name with what `read` gave to `take`, in the
    // listing's order, on the caller's thread: `listed` first, once the listing ended. The
    // listing ends after `mostNames` names, the folder's first by its own order. A batch
    // read is taken while later ones still are. Answers false for a folder that cannot be
    // listed. The caller lists; one more thread joins the reads for each `perThread` names
    // listed, up to `mostThreads` readers in all, and the caller reads when
    // nothing read waits for it. `read` is called from those threads at once; `T` is
    // default-constructible and movable.
    template <typename T>
    static bool each(const QString &path, size_t perThread, size_t mostNames, const std::function<T(const QByteArray &)> &read,
                     const std::function<void(const Listed &)> &listed, const std::function<void(const QByteArray &, T &)> &take)
    {
        std::vector<std::unique_ptr<Batch<T>>> batches;
        return run(
            path, perThread, mostNames,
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
            },
            listed,
            [&batches, &take](size_t at) {
                Batch<T> &batch = *batches[at];
                for (size_t i = 0; i < batch.names.size(); ++i)
                    take(batch.names[i], batch.found[i]);
                batches[at].reset();
            });
    }

    // How many threads read the files of a folder at once: one fewer than the processors this
    // process may run on, so that the window's thread keeps one to itself, at least one and at
    // most eight.
    static size_t mostThreads();

    // Whether the entry `name` (bytes) is an item file by its name: not hidden, ending in ".ics".
    static bool isItemFileName(QByteArrayView name);

private:
    template <typename T> struct Batch {
        std::vector<QByteArray> names;
        std::vector<T> found;
    };

    // Lists the folder, hands each batch of names to `keep` (under the lock), which answers
    // what `work` is later given for it, on one of the threads; tells `listed` of the whole
    // listing, then calls `take` with each batch's place in the listing once it was worked
    // on, in order. Answers whether the folder could be listed.
    static bool run(const QString &path, size_t perThread, size_t mostNames, const std::function<void *(std::vector<QByteArray>)> &keep,
                    const std::function<void(void *)> &work, const std::function<void(const Listed &)> &listed,
                    const std::function<void(size_t)> &take);
};

} // namespace talvor
