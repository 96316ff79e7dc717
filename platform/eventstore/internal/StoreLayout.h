#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "platform/eventstore/StoreCalendar.h"
#include "platform/eventstore/StoreError.h"
#include "platform/eventstore/StoreIssue.h"
#include "platform/eventstore/internal/FileCalls.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QJsonObject;

namespace talvor {

// An account folder of the tree.
struct SourceFolder {
    StoreSource source;
    QString path;
};

// A collection folder (calendar or reminder list) of the tree.
struct CollectionFolder {
    StoreCalendar calendar;
    QString path;
};

// What a scan of the tree found.
struct TreeScan {
    std::vector<SourceFolder> sources;
    std::vector<CollectionFolder> collections;
    // The metadata the scan repaired: identifiers that were not UUID text, or that another
    // folder held as well.
    std::vector<StoreIssue> issues;
    // The metadata files that could not be read this time; their folders kept what the
    // previous scan knew of them, or were left out when it knew nothing.
    std::vector<StoreIssue> unreadable;
};

// The defaults for new items kept in "store.json" at the root.
struct StoreDefaults {
    QString eventCalendar;
    QString reminderList;
};

// The folders and metadata files of the calendar tree:
//   <root>/<account>/source.json
//   <root>/<account>/<collection>/{calendar.json, displayname, color, order, *.ics}
//   <root>/store.json
// Folders that begin with "." are not read.
class StoreLayout {
public:
    explicit StoreLayout(QString root, FileCalls calls = FileCalls::system())
        : m_root(std::move(root)), m_calls(std::move(calls))
    {
    }

    const QString &root() const { return m_root; }
    const FileCalls &calls() const { return m_calls; }
    // ~/.local/share/calendars
    static QString defaultRoot();
    // Where removed calendars are kept: "removed-calendars" in the program's data folder.
    static QString removedFolder();

    // Creates one local account with a calendar and a reminder list when the tree has no
    // account. The account is built in a hidden folder and renamed into place, so that an
    // interrupted start leaves no half tree (and the next start removes what it left).
    Result<void, StoreError> ensureCreated() const;

    // Every account and collection, in store order. Missing source.json and calendar.json are
    // written (or, in a folder that cannot be written, derived from the path); so is a new
    // identifier in place of one that is not UUID text. When folders share an identifier (a
    // copy of a folder inside the tree), the one `previous` (the last scan) had keeps it, else
    // the one whose calendar.json is oldest; the others get their own. A metadata file that
    // exists but cannot be read is never written: its folder is as `previous` had it.
    TreeScan scan(const TreeScan &previous = {}) const;

    // The defaults; none chosen when "store.json" is missing or cannot be read.
    StoreDefaults defaults() const;
    // The same, failing when "store.json" exists but cannot be read.
    Result<StoreDefaults, StoreError> readDefaults() const;
    Result<void, StoreError> writeDefaults(const StoreDefaults &defaults) const;

    // Creates the folder and metadata of a new calendar in `source`; fills in its identifier.
    Result<CollectionFolder, StoreError> createCollection(StoreCalendar calendar, const SourceFolder &source) const;
    // Rewrites the title, colour and order of an existing calendar.
    Result<void, StoreError> writeMetadata(const CollectionFolder &folder, const StoreCalendar &calendar) const;
    // Moves a collection out of the tree into removedFolder(), as "<identifier>-<now in Unix
    // milliseconds>", so that nothing in it (not even a file that cannot be read) is lost; on
    // another file system it is copied there and then removed. Removed calendars older than
    // 30 days are deleted.
    Result<void, StoreError> removeCollection(const CollectionFolder &folder, Date now) const;


private:
    // The object a metadata file holds; an empty one when the file is missing. A file that
    // holds no JSON object fails as one that cannot be read.
    Result<QJsonObject, FileError> readJson(const QString &path) const;
    // None when source.json cannot be read and `previous` does not know the folder.
    std::optional<SourceFolder> readSource(const QString &path, const TreeScan &previous, TreeScan &scan) const;
    std::optional<CollectionFolder> readCollection(const QString &path, const StoreSource &source, const TreeScan &previous,
                                                   TreeScan &scan) const;
    void separateCopies(std::vector<CollectionFolder> &collections, const QHash<QString, QString> &known,
                        std::vector<StoreIssue> &issues) const;
    Result<StoreDefaults, StoreError> buildLocalAccount(const QString &path) const;
    Result<void, StoreError> moveAcross(const QString &from, const QString &folder, const QString &name) const;
    Result<void, StoreError> copyTree(const QString &from, const QString &to) const;
    Result<void, StoreError> writeJson(const QString &path, const QJsonObject &object) const;
    Result<void, StoreError> writeText(const QString &path, const QString &text) const;

    QString m_root;
    FileCalls m_calls;
};

} // namespace talvor
