#pragma once

#include "platform/eventstore/StoreIssue.h"
#include "platform/eventstore/internal/CollectionIndex.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/StagedFiles.h"
#include "platform/eventstore/internal/StoreLayout.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace talvor {

// A collection of the tree with the index of its files.
struct Collection {
    // Its metadata; the entity types of calendar.json say what new items it takes by default.
    CollectionFolder folder;
    std::unique_ptr<CollectionIndex> index;

    // The calendar as callers see it: it accepts the types in calendar.json and those of the
    // items it holds, since other programs put events and tasks into any collection.
    StoreCalendar calendar() const
    {
        StoreCalendar result = folder.calendar;
        result.allowedEntityTypes |= index->heldTypes();
        return result;
    }
};

// The accounts and collections of one tree as this store sees them, kept current by cheap
// stamps of the folders.
class TreeIndex {
public:
    // The summaries of the files persist in the tree's index in the cache folder, opened at
    // the first scan (a store made on one thread and first read on another opens it there).
    explicit TreeIndex(StoreLayout layout);

    const StoreLayout &layout() const { return m_layout; }

    // Reads the accounts and collections again when one of their folders changed (always with
    // `force`), and the file listings of changed collections. With `deep` the stamp of every
    // file is checked too. Answers whether anything changed.
    bool refresh(bool force, bool deep);

    const std::vector<SourceFolder> &sources() const { return m_sources; }
    const std::vector<std::unique_ptr<Collection>> &collections() const { return m_collections; }
    // The collection with this identifier; identifiers are unique once scanned.
    Collection *collection(const QString &identifier) const;
    const SourceFolder *source(const QString &identifier) const;

    // Every folder whose entries tell of a change.
    QStringList folders() const;
    // The files skipped or not to be rewritten, and the metadata the scans repaired.
    std::vector<StoreIssue> issues() const;
    // The files this store's saves changed that have not landed yet, which its collections'
    // look-ups give as they will be.
    StagedFiles &staged() { return m_staged; }

private:
    std::vector<std::pair<QString, FileStamp>> structureStamps() const;
    IndexDatabase &database();

    StoreLayout m_layout;
    // None before the first scan.
    std::unique_ptr<IndexDatabase> m_database;
    std::vector<SourceFolder> m_sources;
    // Before the collections, whose indexes look into it.
    StagedFiles m_staged;
    std::vector<std::unique_ptr<Collection>> m_collections;
    std::vector<std::pair<QString, FileStamp>> m_stamps;
    std::vector<StoreIssue> m_repairs;
    // The metadata files the last scan could not read.
    std::vector<StoreIssue> m_unreadable;
    bool m_scanned = false;
};

} // namespace talvor
