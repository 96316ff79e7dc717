#pragma once

#include "core/Result.h"
#include "platform/eventstore/StoreCalendar.h"
#include "platform/eventstore/StoreError.h"

#include <QList>
#include <QString>

#include <vector>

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
    explicit StoreLayout(QString root) : m_root(std::move(root)) {}

    const QString &root() const { return m_root; }
    // ~/.local/share/calendars
    static QString defaultRoot();

    // Creates one local account with a calendar and a reminder list when the tree has no
    // account.
    Result<void, StoreError> ensureCreated() const;

    // Every account and collection, in store order; missing source.json and calendar.json are
    // written (or, in a folder that cannot be written, derived from the path).
    void scan(std::vector<SourceFolder> &sources, std::vector<CollectionFolder> &collections) const;

    StoreDefaults defaults() const;
    Result<void, StoreError> writeDefaults(const StoreDefaults &defaults) const;

    // Creates the folder and metadata of a new calendar in `source`; fills in its identifier.
    Result<CollectionFolder, StoreError> createCollection(StoreCalendar calendar, const SourceFolder &source) const;
    // Rewrites the title, colour and order of an existing calendar.
    Result<void, StoreError> writeMetadata(const CollectionFolder &folder, const StoreCalendar &calendar) const;
    // Moves a collection out of the tree into the program's removed-calendars folder, so that
    // nothing in it (not even a file that cannot be read) is lost.
    Result<void, StoreError> removeCollection(const CollectionFolder &folder) const;

    static QString colorText(const QColor &color);

private:
    SourceFolder readSource(const QString &path) const;
    CollectionFolder readCollection(const QString &path, const StoreSource &source) const;

    QString m_root;
};

} // namespace talvor
