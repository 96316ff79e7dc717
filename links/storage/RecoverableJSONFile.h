#pragma once

#include "core/Date.h"
#include "core/DurableFile.h"
#include "core/Result.h"
#include "links/storage/LocalStoreIssue.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace talvor {

// The load-and-save rules shared by the program's own JSON files: a backup beside each file,
// a re-check of the file on disk before every overwrite, restore from the backup when the
// file is damaged or missing, and copies of damaged files in a "Quarantine" folder beside
// it. Stateless; every operation runs synchronously on the caller's thread. Each file must
// have one owner that serialises its loads and saves.
class RecoverableJSONFile {
public:
    RecoverableJSONFile() = delete;

    // Raised by a store's decoder for a document in a format this program does not read
    // (another format version, content it must not interpret). Such a file is left alone
    // instead of being restored from its backup.
    struct IncompatibleFormat {
        QString message;

        QString description() const { return message; }
    };

    // Why a document did not decode.
    struct DecodeFailure {
        enum class Kind { Damaged, IncompatibleFormat };

        DecodeFailure() = default;
        DecodeFailure(IncompatibleFormat format)
            : kind(Kind::IncompatibleFormat), description(std::move(format.message))
        {
        }
        static DecodeFailure damaged(QString description)
        {
            DecodeFailure failure;
            failure.description = std::move(description);
            return failure;
        }

        Kind kind = Kind::Damaged;
        QString description;
    };

    // How a store turns its record type into the document's bytes and back.
    template <typename T>
    struct Codec {
        std::function<Result<T, DecodeFailure>(const QByteArray &)> decode;
        std::function<Result<QByteArray, QString>(const T &)> encode;
    };

    // The check the file on disk must pass before it is overwritten.
    using CheckExisting = std::function<bool(const QByteArray &)>;

    // The durable write used for documents and backups; writeDurably unless a caller
    // substitutes its own.
    using DurableWrite = std::function<Result<void, FileError>(const QByteArray &, const QString &)>;
    // How a load reads the file; readWholeFile unless a caller substitutes its own.
    using Read = std::function<Result<QByteArray, FileError>(const QString &)>;

    // The error of fileURL and save.
    struct SaveFailure {
        LocalStoreIssue issue;

        QString description() const { return issue.message; }
    };

    template <typename T>
    struct LoadResult {
        std::optional<T> value;
        std::optional<LocalStoreIssue> issue;
        // False exactly when the issue blocks writes.
        bool allowsWrites = true;
        // The file was there but could not be read this time: it was neither taken for
        // damaged nor replaced, and only this load refuses writes.
        bool readFailed = false;
        // Writes are blocked because the file is damaged and no backup could take its place;
        // a copy of what was there is in quarantine (the issue's path).
        bool damagedCopyKept = false;
    };

    // `name` inside the data folder (AppDataLocation), after creating the folder when missing
    // and setting its mode to 0700 again. Nothing is created at the returned location.
    static Result<QString, SaveFailure> fileURL(const QString &name);

    // Reads the file at `path`, falling back to its backup. Never fails: every problem is
    // in the result, and a damaged file is copied to quarantine, never replaced by an empty
    // document. Only bytes that do not decode are damage: a file that cannot be read this
    // time fails the load (readFailed) and is left as it is.
    template <typename T>
    static LoadResult<T> load(const QString &path, const Codec<T> &codec, const DurableWrite &write = writeDurably,
                              const Read &read = readWholeFile)
    {
        std::optional<T> value;
        const Decode decode = [&](const QByteArray &bytes) -> Result<void, DecodeFailure> {
            auto decoded = codec.decode(bytes);
            if (!decoded)
                return Failure{decoded.error()};
            value = std::move(decoded).value();
            return {};
        };
        LoadOutcome outcome = loadDecoding(path, decode, write, read);
        if (!outcome.hasValue)
            value.reset();
        const bool allowsWrites = !outcome.issue || !outcome.issue->blocksWrites;
        return LoadResult<T>{std::move(value), std::move(outcome.issue), allowsWrites, outcome.readFailed,
                             outcome.damagedCopyKept};
    }

    // Writes `value` to its backup and then to `path`, after the file on disk, if any, passed
    // `checkExisting` (when empty: decodes with the codec). The backup receives the new
    // content when `backupNewData` is true, otherwise the content that was on disk. A file
    // that fails the check blocks writes; one that cannot be read this time, or a backup that
    // cannot be written, fails this save without writing the file and does not block the next
    // one. A first save that fails leaves no file and no backup behind.
    template <typename T>
    static Result<void, SaveFailure> save(const T &value, const QString &path, const Codec<T> &codec, bool backupNewData,
                                          const CheckExisting &checkExisting = {},
                                          const DurableWrite &write = writeDurably)
    {
        const CheckExisting decodes = [&codec](const QByteArray &bytes) { return codec.decode(bytes).hasValue(); };
        return saveEncoded(codec.encode(value), path, backupNewData, checkExisting ? checkExisting : decodes, write);
    }

    // Replaces the file atomically and durably with mode 0600, creating missing parents 0700.
    static Result<void, FileError> writeDurably(const QByteArray &bytes, const QString &path);

    // "<path>.backup".
    static QString backupPath(const QString &path);

private:
    using Decode = std::function<Result<void, DecodeFailure>(const QByteArray &)>;
    struct LoadOutcome {
        std::optional<LocalStoreIssue> issue;
        // The last successful decode holds the loaded value.
        bool hasValue = false;
        bool readFailed = false;
        bool damagedCopyKept = false;
    };

    static LoadOutcome loadDecoding(const QString &path, const Decode &decode, const DurableWrite &write,
                                    const Read &read);
    static Result<void, SaveFailure> saveEncoded(const Result<QByteArray, QString> &encoded, const QString &path,
                                                 bool backupNewData, const CheckExisting &checkExisting,
                                                 const DurableWrite &write);
};

} // namespace talvor
