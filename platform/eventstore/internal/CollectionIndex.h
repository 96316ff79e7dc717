#pragma once

#include "platform/eventstore/internal/FileCalls.h"
#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/internal/FileScan.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/StagedFiles.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace talvor {

// The item files of one collection folder. Their summaries (stamp, items, time span, problem)
// live in the tree's persistent index, their records in the parse cache, read only when asked
// for; a range look-up touches only the files near the range. The look-ups give the files the
// store's saves staged (`staged`) as they will be once landed.
class CollectionIndex {
public:
    // `key` names the collection in `database`; its files are read through `calls`.
    CollectionIndex(QString path, QString key, IndexDatabase &database, const FileCalls &calls, StagedFiles &staged)
        : m_path(std::move(path)), m_key(std::move(key)), m_database(database), m_calls(calls), m_staged(staged),
          m_generation(database.generation()), m_version(newVersion())
    {
    }

    const QString &path() const { return m_path; }
    QString filePath(const QString &fileName) const { return m_path + QLatin1Char('/') + fileName; }

    // The entries of a folder: its item files with their stamps, from one listing and a stat
    // of each, ordered by name, and the folder's stamp taken before them.
    struct FolderListing {
        FileStamp folder;
        std::vector<std::pair<QByteArray, FileStamp>> files;
        // The item files whose names are not UTF-8 text, shown as well as their names can be.
        QHash<QString, FileSummary> unnamed;
        // Whether it holds a temporary file (of a write under way, or left by one).
        bool temporaries = false;
        // By file, what `readListed` found in it when it was as listed; none for a file not
        // read so.
        std::vector<std::optional<FileSummary>> summaries;
    };
    // Touches only the disk.
    static FolderListing listFolder(const QString &path);

    // Lists the folder again when it changed since the last look (always when `force`),
    // stats every file and re-reads those whose stamp is not the one indexed. Answers whether
    // anything changed since the last look. At the first look, a folder the index took in a
    // trusted listing of is not listed: its files are as indexed but for rewrites in place,
    // which the look-ups find for the files they give and `checkFiles` for the rest; when the
    // folder's stamp is no longer the one of that listing, files were added, removed or
    // renamed since, and the listing waits for the check (`checkListing`). A folder the index
    // never held a file of waits for it too (but one still as a trusted listing found it
    // empty): until then `filesOverlapping` answers from a scan of the files' text, which
    // gives every file that may fall in the range, even when that listing was trusted.
    bool refresh(bool force);
    // Takes in a listing of the folder made since its last look (`listFolder`, without holding
    // the store); answers whether that told this store anything it did not know: a file came,
    // went or changed, or another store wrote the collection's files into the index since this
    // one last followed it (it may have taken in what the listing finds).
    bool relist(const FolderListing &listing);
    // Another number whenever what this index holds may have changed (a file taken in, gone or
    // found unreadable, the folder listed again after a change); no two indexes share one.
    quint64 version() const { return m_version; }
    // Whether the files' own stamps wait for `checkFiles`, or the folder for `checkListing`.
    bool needsCheck() const { return m_unchecked; }
    bool waitsForListing() const { return m_unlisted; }
    // Whether range look-ups answer from a scan of the files' text until the listing.
    bool answersFromScan() const { return m_unindexed; }
    // The range the store's first read asks for: a scan made after this parses the files that
    // may fall in it as it reads them, into the parse cache, so that the read finds them there
    // and no file is read twice on the way to it.
    void readsFirst(Date from, Date to);
    // Scans the folders of these that answer from a scan and were not scanned yet, side by
    // side: the first on the caller's thread, each other on one of its own. Each scan lists
    // and reads at most `firstShare` files, the first by the folder's order: until the rest is
    // taken in (`takeScanRest`), range look-ups answer from a part of the folder.
    static void scanTogether(const std::vector<CollectionIndex *> &indexes, size_t firstShare);
    // What the scan of one file found: its stamp and span, none for a file gone since the
    // listing, that is not a regular file or whose name is not UTF-8 text.
    using ScannedFile = std::optional<std::pair<FileStamp, ScanSpan>>;
    // The files a scan left unlisted, and what their read found.
    struct ScanRest {
        // Which scan left them, and the names it listed, ordered.
        quint64 scan = 0;
        std::vector<QByteArray> listed;
        std::optional<std::pair<double, double>> firstRange;
        // The other item files of the folder, and by name what its read found.
        std::vector<QByteArray> names;
        std::vector<ScannedFile> found;
    };
    // The rest of the folder's scan, to be read without holding the store; none when there is
    // none to read.
    std::optional<ScanRest> scanRest() const;
    // Lists the folder and reads the files the scan did not list into `rest`; touches only
    // the disk and the parse cache, ends early once `stop` is set.
    static void readScanRest(const QString &path, ScanRest &rest, const FileCalls &calls, const std::atomic<bool> &stop);
    // Takes in what was read of the rest of a scan while it is still the folder's; answers
    // whether it took anything in, which the range look-ups give from then on.
    bool takeScanRest(const ScanRest &rest);
    // Reads the files of `listing` without holding the store, into its summaries, and into the
    // parse cache when it keeps them all: a listing that reads every file then takes them in
    // without reading them again. Touches only the disk; ends early once `stop` is set.
    static void readListed(const QString &path, FolderListing &listing, const FileCalls &calls, const std::atomic<bool> &stop);
    // Whether some files could not be read at the last try (they are tried again at each look).
    bool hasUnreadable() const { return !m_unreadable.isEmpty(); }
    // The names (UTF-8) and stamps of files, the names one after another in one buffer, each
    // ended by a zero byte: the stamps of a large folder take little room beside its index.
    class Stamps {
    public:
        void append(QByteArrayView name, const FileStamp &stamp);
        // Room for `files` more files whose names take `nameBytes` in all.
        void reserve(size_t files, qsizetype nameBytes);
        size_t size() const { return m_files.size(); }
        const char *name(size_t i) const { return m_names.constData() + (i == 0 ? 0 : m_files[i - 1].first); }
        const FileStamp &stamp(size_t i) const { return m_files[i].second; }

    private:
        QByteArray m_names;
        // By file, where its name's zero byte ends, and its stamp.
        std::vector<std::pair<qsizetype, FileStamp>> m_files;
    };
    // The names and indexed stamps of the files, for a check that stats them without holding
    // the store; none when the index cannot answer.
    std::optional<Stamps> indexedStamps();
    // Of these, the files whose stamp on disk is another or that are gone; touches only the disk.
    static std::vector<QString> changedFiles(const QString &path, const Stamps &indexed);
    // Re-reads these files (as `changedFiles` found them) and ends the wait for a check;
    // answers whether any changed, or another store wrote the collection's files into the
    // index since the first look (what it took in was not in the answers given before).
    bool checkFiles(const std::vector<QString> &changed);
    // The same for a folder that waits for its listing, with `listing` made since.
    bool checkListing(const FolderListing &listing);
    // Checks the stamps of these files again and re-reads the changed ones; answers whether
    // any changed.
    bool revalidate(const std::vector<QString> &fileNames);
    // The same for files the index gave with their stamps: those whose records the parse
    // cache holds are stat-ed, the others read now, which gives their stamps with their bytes.
    bool revalidate(const std::vector<IndexedFile> &files);

    // The record of a file the index holds, from the parse cache or read now; none for a file
    // the index does not hold, that is gone or that cannot be read now.
    FileRecordPtr record(const QString &fileName);
    FileRecordPtr record(const IndexedFile &file);
    bool holds(const QString &fileName);
    // The look-ups below ask the index; when it cannot answer, the files are parsed instead.
    // The files that may hold an occurrence overlapping [from, to).
    std::vector<IndexedFile> filesOverlapping(Date from, Date to);
    // The files that hold an item with `uid`, by name.
    std::vector<QString> filesWithUid(const QString &uid);
    // Their records.
    std::vector<FileRecordPtr> recordsWithUid(const QString &uid);
    // The files that hold an item with any of `uids`, each once, with the stamps indexed.
    std::vector<IndexedFile> filesWithUids(const QSet<QString> &uids);
    // The files that hold items of `type`, by name.
    std::vector<IndexedFile> filesHolding(EntityType type);
    // The files skipped, not to be rewritten or that could not be read, with their summaries.
    std::vector<std::pair<QString, FileSummary>> filesWithProblems();
    // The entity types of the items the files hold.
    EntityTypes heldTypes();

    // Takes in a file this process wrote (`record`) or removed (null); of a file held in the
    // staged files, only there.
    void update(const QString &fileName, FileRecordPtr record);
    // Lets go of the staged version of a file, landed or not: the look-ups give the file as the
    // index has it again.
    void unstage(const QString &fileName);

    // Whether `name` is an item file: ".ics", not hidden, not a temporary file.
    static bool isItemFileName(const QString &name);

private:
    static quint64 newVersion();
    // The staged files of the folder, by name.
    std::vector<std::pair<QString, FileRecordPtr>> stagedHere() const;
    // `files` as they will be once the staged ones landed: those that `keep` takes, by name.
    std::vector<IndexedFile> withStaged(std::vector<IndexedFile> files, const std::function<bool(const FileRecord &)> &keep) const;
    // The look-ups as the index (or the files) answer them, without the staged files.
    std::vector<IndexedFile> indexedOverlapping(double start, double end);
    EntityTypes indexedTypes();
    // Notes a file that could not be read now.
    void markUnreadable(const QString &fileName, FileSummary summary);
    // The index's summary of the file, when a parse asks for it.
    std::function<std::optional<FileSummary>()> summaryOf(const QString &fileName);
    // Reads the file again; `stamp` is what a stat just gave.
    void reload(const QString &fileName, const FileStamp &stamp);
    // Takes in what a read of the file gave: its record, none when it is gone.
    void takeRead(const QString &fileName, const FileRecordPtr &record);
    // The same for the summary of a read that did not fail.
    void takeRead(const QString &fileName, FileSummary summary);
    // Tells of the problem of a file's read, if any.
    void warnOf(const QString &fileName, const FileSummary &summary) const;
    // Reads a file whose record the parse cache does not hold; answers whether it is not as
    // indexed.
    bool readNow(const IndexedFile &file);
    // Takes in the files of `listing` that are not as indexed, and the folder's stamp.
    bool takeListing(const FolderListing &listing);
    // Whether another store wrote the collection's files into the index since the first look.
    bool othersWroteSinceFirstLook();
    // Checks the stamp of one file, `stamp` as a stat gave it now, against the one indexed
    // (none: not indexed).
    bool revalidate(const QString &fileName, const std::optional<FileStamp> &indexed, const FileStamp &stamp);
    // Takes in the file's new version, or its removal (null), for the next `save`.
    void take(const QString &fileName, const FileRecordPtr &record);
    void take(const QString &fileName, std::optional<FileSummary> summary);
    // Writes what changed into the persistent index, with the listing it came from.
    void save(const std::optional<IndexDatabase::Listing> &listing = std::nullopt);
    // Lists the folder again when the index lost what it held.
    void catchUp();
    // Asks the index, caught up, twice at most; none when it could not answer.
    template <typename T> std::optional<T> ask(const std::function<IndexDatabase::Answer<T>()> &lookUp);
    // Without the index: the records of the files in the folder that `keep` takes.
    std::vector<FileRecordPtr> parseEvery(const std::function<bool(const FileRecord &)> &keep);
    std::vector<IndexedFile> parsedFiles(const std::function<bool(const FileRecord &)> &keep);
    // The files as a scan of their text found them (names and stamps, and by file its span),
    // and the entity types of them all; whether it listed every item file of the folder, and
    // when not, the names it listed.
    struct Scan {
        quint64 serial = 0;
        Stamps files;
        std::vector<ScanSpan> spans;
        EntityTypes types;
        bool whole = true;
        std::vector<QByteArray> listed;
    };
    // Scans one file; its record goes into the parse cache when it may fall in `firstRange`.
    static ScannedFile scanFile(const QString &path, const QByteArray &name, const FileCalls &calls,
                                const std::optional<std::pair<double, double>> &firstRange);
    // The folder is listed and scanned whole at the first call.
    const Scan &scanned();
    // Lists and scans the folder, not scanned yet, at most `share` files of it, without giving
    // the memory back; answers how many files it listed.
    size_t scanFiles(size_t share);
    // Gives back to the system the memory large scans' threads freed.
    static void trimAfterScans();

    QString m_path;
    QString m_key;
    IndexDatabase &m_database;
    const FileCalls &m_calls;
    StagedFiles &m_staged;
    quint64 m_generation;
    quint64 m_version;
    FileStamp m_folderStamp;
    // Whether the folder was looked at since the index was opened, and whether its files were
    // taken from the index without a stat of each.
    bool m_looked = false;
    bool m_unchecked = false;
    // Whether the folder's entries changed since the index listed it, found at the first look.
    bool m_unlisted = false;
    // Whether the index held no file of the folder at the first look, and the files as the
    // scan for range look-ups found them, until the listing.
    bool m_unindexed = false;
    std::optional<Scan> m_scanned;
    // What `readsFirst` named, in seconds since the reference date.
    std::optional<std::pair<double, double>> m_firstRange;
    // Whether the temporary files that interrupted writes left were removed.
    bool m_swept = false;
    // The collection's revision in the index as this index's answers follow it; none when
    // unknown.
    std::optional<qint64> m_revision;
    std::vector<std::pair<QString, std::optional<FileSummary>>> m_unsaved;
    std::optional<EntityTypes> m_held;
    // The files the last try could not read, and why; they are read again at the next look.
    QHash<QString, FileSummary> m_unreadable;
    // The item files whose names are not UTF-8 text, as the last listing found them.
    QHash<QString, FileSummary> m_unnamed;
};

} // namespace talvor
