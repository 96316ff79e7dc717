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
    // copy of a folder inside the tree), the one `known` (identifier to folder) names keeps
    // it, else the one whose calendar.json is oldest; the others get their own.
    TreeScan scan(const QHash<QString, QString> &known) const;

    StoreDefaults defaults() const;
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

    static QString colorText(const QColor &color);

private:
    SourceFolder readSource(const QString &path, std::vector<StoreIssue> &issues) const;
    CollectionFolder readCollection(const QString &path, const StoreSource &source, std::vector<StoreIssue> &issues) const;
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
