#pragma once

#include "reminders/model/RecentlyDeletedStore.h"
#include "platform/defaults/UserDefaults.h"

#include <QTemporaryDir>
#include <QUuid>

namespace talvor::test {

// The undo journal in a folder of the test's own, whose writes can be made to fail.
struct UndoJournalFixture {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(QStringLiteral("defaults.json"))};
    bool failWrites = false;
    RecentlyDeletedStore journal{defaults, RecentlyDeletedStoreOptions{
                                               .file = root.filePath(QStringLiteral("recently-deleted.json")),
                                               .write = [this](const QByteArray &bytes, const QString &path)
                                                   -> Result<void, FileError> {
                                                   if (failWrites)
                                                       return Failure{FileError{28, QStringLiteral("No space left on device")}};
                                                   return RecoverableJSONFile::writeDurably(bytes, path);
                                               },
                                           }};
};

// An undo copy of a deleted item of the "cal" calendar.
inline DeletedItem deletedCopy(const QString &title, DeletedItem::Kind kind, Date deletedAt)
{
    DeletedItem item;
    item.id = QUuid::createUuid();
    item.deletedAt = deletedAt;
    item.snapshotVersion = 3;
    item.kind = kind;
    item.title = title;
    item.calendarID = QStringLiteral("cal");
    return item;
}

} // namespace talvor::test
