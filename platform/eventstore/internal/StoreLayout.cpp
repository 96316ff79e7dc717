/*
 * Keeps accounts and their calendars as two levels of folders under a root, with the metadata in
 * small JSON and text files. A scan reads the tree afresh, fills in from the previous scan what it
 * cannot read, gives folders without an identifier a new one and separates calendars that share
 * one, so scanning may write to the disk. The first account is built under a hidden name and
 * renamed into place, so that a scan meets it whole or not at all. A removed calendar is moved to
 * a separate folder, and its old neighbours there are deleted on that occasion.
 */
#include "platform/eventstore/internal/StoreLayout.h"

#include "core/BoundedFileRead.h"
#include "core/DurableFile.h"
#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace talvor {
namespace {

const QString sourceFile = QStringLiteral("source.json");
const QString calendarFile = QStringLiteral("calendar.json");
const QString nameFile = QStringLiteral("displayname");
const QString colorFile = QStringLiteral("color");
const QString orderFile = QStringLiteral("order");
const QString defaultsFile = QStringLiteral("store.json");
// The leading dot keeps a half-built account out of scans, since `subfolders` drops such names;
// `ensureCreated` finds leftovers by this prefix.
const QString stagingPrefix = QStringLiteral(".new-account-");
// Ends the name of a copy still being made by `moveAcross`; `removedAt` knows it too, so that an
// abandoned copy ages out like a finished one.
const QString partialSuffix = QStringLiteral(".partial");
// Removed calendars are kept this long.
constexpr qint64 removedLifetimeMilliseconds = 30LL * 86400 * 1000;

struct SourceTypeName {
    SourceType type;
    const char *name;
};
// Read in both directions, by `typeName` for writing and by `typeOf` for reading. A type without a
// row would be written as "other" and come back as Other.
constexpr SourceTypeName sourceTypeNames[] = {
    {SourceType::Local, "local"},           {SourceType::Exchange, "exchange"}, {SourceType::CalDAV, "caldav"},
    {SourceType::Other, "other"},           {SourceType::Subscribed, "subscribed"}, {SourceType::Birthdays, "birthdays"},
};

QString typeName(SourceType type)
{
    for (const SourceTypeName &entry : sourceTypeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("other");
}

SourceType typeOf(const QString &name)
{
    for (const SourceTypeName &entry : sourceTypeNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return SourceType::Other;
}

// The identifier a metadata file names, in upper case; none unless it is UUID text.
std::optional<QString> identifierIn(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("identifier"));
    if (!value.isString() || !isUuidText(value.toString()))
        return std::nullopt;
    // One case for the same UUID, because identifiers are compared as plain strings, for instance
    // as the hash keys that find shared ones in `separateCopies`.
    return value.toString().toUpper();
}

StoreError writeError(const QString &path, const FileError &error)
{
    return StoreError{StoreError::Code::FileNotWritable, path, error.description};
}

// An identifier that stays the same for the same folder, for folders we may not write to.
QString derivedIdentifier(const QString &relativePath)
{
    const QByteArray digest = QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Sha256);
    // A UUID takes exactly 16 bytes, so the first half of the 32-byte digest is used. Callers pass
    // the path relative to the root, so moving the whole tree keeps the identifier, while renaming
    // the folder changes it.
    return QUuid::fromRfc4122(digest.left(16)).toString(QUuid::WithoutBraces).toUpper();
}

// The folder of `path` that an earlier scan found.
template <typename Folder> std::optional<Folder> knownFolder(const std::vector<Folder> &folders, const QString &path)
{
    // Matched by path, since the identifier is in the very file that could not be read.
    for (const Folder &folder : folders) {
        if (folder.path == path)
            return folder;
    }
    return std::nullopt;
}

void noteUnreadable(TreeScan &scan, const QString &path, const FileError &error)
{
    qCWarning(eventStoreLog, "Calendar store: %s", qPrintable(error.description));
    // Goes to `unreadable` rather than `issues`, which keeps a folder shown from the previous scan
    // apart from one whose metadata was read and changed.
    scan.unreadable.push_back(StoreIssue{path, QStringLiteral("cannot be read (%1); the folder is shown as it was").arg(error.description), false});
}

QString readText(const QString &path)
{
    // A missing or unreadable file gives empty text, which `readCollection` takes as no value.
    // Trimming removes the newline that `writeText` appends.
    auto bytes = readWholeFile(path);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

QStringList subfolders(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &name) { return name.startsWith(QLatin1Char('.')); }),
                names.end());
    return names;
}

bool isWritable(const QString &path)
{
    // Asks the system instead of looking at permission bits, so a read-only mount counts as not
    // writable too.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Whether a collection without metadata holds tasks rather than events, judged by its first files.
bool holdsTasks(const QString &path)
{
    const QStringList files = QDir(path).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // One event among the files looked at decides for events at once; tasks win only if no event
    // turns up. With a VTODO in the first file and a VEVENT in the second the answer is false, as
    // it is for an empty folder.
    bool tasks = false;
    for (qsizetype i = 0; i < files.size() && i < 20; ++i) {
        auto bytes = readFileOfAtMost(path + QLatin1Char('/') + files.at(i), ParseCache::maximumFileSize, LinkPolicy::Follow);
        // A file that is too large or unreadable says nothing about the kind, but still uses up
        // one of the 20 tries.
        if (!bytes)
            continue;
        if (bytes->contains("BEGIN:VEVENT"))
            return false;
        tasks = tasks || bytes->contains("BEGIN:VTODO");
    }
    return tasks;
}

// Sets the keys of a calendar.json; others in `json` stay.
void putCalendarKeys(QJsonObject &json, const StoreCalendar &calendar, bool readOnly)
{
    QJsonArray types;
    if (calendar.allows(EntityType::Event))
        types.append(QStringLiteral("event"));
    if (calendar.allows(EntityType::Reminder))
        types.append(QStringLiteral("reminder"));
    json.insert(QStringLiteral("identifier"), calendar.identifier);
    json.insert(QStringLiteral("entityTypes"), types);
    json.insert(QStringLiteral("readOnly"), readOnly);
}

// The Unix milliseconds of a removed calendar's folder name ("<UUID>-<ms>", or a hidden
// ".<UUID>-<ms>.partial" copy); none for a name that is not of that form.
std::optional<qint64> removedAt(QString name)
{
    if (name.startsWith(QLatin1Char('.')) && name.endsWith(partialSuffix))
        name = name.mid(1, name.size() - 1 - partialSuffix.size());
    // The UUID has dashes of its own, so the split is at the last one. "<UUID>-1500" gives the
    // UUID and 1500; a bare UUID is cut inside itself, its left part is no UUID text, and the
    // result is none.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0 || !isUuidText(QStringView(name).left(dash)))
        return std::nullopt;
    bool ok = false;
    const qint64 milliseconds = name.mid(dash + 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(milliseconds) : std::nullopt;
}

void pruneRemoved(const QString &folder, qint64 nowMilliseconds)
{
    // `Hidden` brings in the abandoned ".partial" copies. Folders whose names do not parse are
    // left alone, whatever their age.
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const std::optional<qint64> at = removedAt(name);
        // The limit is 30 * 86,400 * 1000 = 2,592,000,000 ms, too large for 32 bits. A folder of
        // exactly that age stays, and so does one dated in the future, whose difference is
        // negative. One that fails to go is tried again at the next removal.
        if (at && nowMilliseconds - *at > removedLifetimeMilliseconds)
            QDir(folder + QLatin1Char('/') + name).removeRecursively();
    }
}

} // namespace

QString StoreLayout::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/calendars");
}

QString StoreLayout::removedFolder()
{
    // This may lie on another file system than the calendars, which is why `removeCollection` has
    // to handle a rename that cannot cross over.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/removed-calendars");
}

Result<void, StoreError> StoreLayout::writeJson(const QString &path, const QJsonObject &object) const
{
    if (auto written = m_calls.write(path, QJsonDocument(object).toJson()); !written)
        return Failure{writeError(path, written.error())};
    return {};
}

Result<void, StoreError> StoreLayout::writeText(const QString &path, const QString &text) const
{
    if (auto written = m_calls.write(path, text.toUtf8() + '\n'); !written)
        return Failure{writeError(path, written.error())};
    return {};
}

Result<void, StoreError> StoreLayout::ensureCreated() const
{
    // A single visible subfolder counts as an existing store, and then nothing is written, so the
    // call can be repeated at each start.
    if (!subfolders(m_root).isEmpty())
        return {};
    if (auto made = makePrivateFolder(m_root); !made)
        return Failure{writeError(m_root, made.error())};
    // What an interrupted start left.
    for (const QString &name : QDir(m_root).entryList({stagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden))
        QDir(m_root + QLatin1Char('/') + name).removeRecursively();
    // Inside the root, so that the later rename stays within one file system; the fresh UUID keeps
    // the name from clashing with a leftover that could not be removed.
    const QString staging = m_root + QLatin1Char('/') + stagingPrefix + newUuidText().toLower();
    auto defaults = buildLocalAccount(staging);
    if (!defaults) {
        QDir(staging).removeRecursively();
        return Failure{defaults.error()};
    }
    const QString account = m_root + QStringLiteral("/local");
    // Up to here the account is invisible to scans; the rename shows it with both calendars in it.
    if (auto moved = m_calls.rename(staging, account); !moved) {
        QDir(staging).removeRecursively();
        return Failure{writeError(account, moved.error())};
    }
    // The new name is an entry of the root folder, so the root has to be synced for the rename to
    // survive a power loss. The defaults come last because they name calendars that must be in
    // place first.
    if (auto synced = m_calls.syncFolder(m_root); !synced)
        return Failure{writeError(m_root, synced.error())};
    return writeDefaults(*defaults);
}

// Builds the account at `path`, a temporary place, and hands back identifiers rather than folders:
// the paths inside `events` and `reminders` stop being valid once the caller renames the account.
Result<StoreDefaults, StoreError> StoreLayout::buildLocalAccount(const QString &path) const
{
    SourceFolder local{StoreSource{newUuidText(), localized(QStringLiteral("На этом компьютере"), QStringLiteral("On This Computer")),
                                   SourceType::Local, {}},
                       path};
    if (auto made = makePrivateFolder(local.path); !made)
        return Failure{writeError(local.path, made.error())};
    if (auto written = writeJson(local.path + QLatin1Char('/') + sourceFile,
                                 QJsonObject{{QStringLiteral("identifier"), local.source.identifier},
                                             {QStringLiteral("title"), local.source.title},
                                             {QStringLiteral("type"), typeName(SourceType::Local)},
                                             {QStringLiteral("addresses"), QJsonArray()}});
        !written)
        return Failure{written.error()};

    StoreCalendar calendar = StoreCalendar::create(EntityType::Event, local.source);
    calendar.title = localized(QStringLiteral("Календарь"), QStringLiteral("Calendar"));
    calendar.color = CalendarColor{0x3478F6};
    StoreCalendar list = StoreCalendar::create(EntityType::Reminder, local.source);
    list.title = localized(QStringLiteral("Напоминания"), QStringLiteral("Reminders"));
    list.color = CalendarColor{0xFF9500};
    list.order = 1;
    // `createCollection` gives its own copy a new identifier, so the ones to return are in its
    // result, not in `calendar` or `list`.
    auto events = createCollection(calendar, local);
    if (!events)
        return Failure{events.error()};
    auto reminders = createCollection(list, local);
    if (!reminders)
        return Failure{reminders.error()};
    return StoreDefaults{events->calendar.identifier, reminders->calendar.identifier};
}

Result<QJsonObject, FileError> StoreLayout::readJson(const QString &path) const
{
    auto bytes = m_calls.read(path);
    // A missing file is an ordinary state and reads as an object without keys, which leads the
    // callers to write one. Other errors must stay errors, or a file that is merely unreadable for
    // now would be overwritten.
    if (!bytes && bytes.error().code == ENOENT)
        return QJsonObject();
    if (!bytes)
        return Failure{bytes.error()};
    // Text that is not a JSON object is not taken for an object without keys: another program
    // writing the file in place leaves it empty or cut short for a moment, and the keys given
    // to a file without them would be written over what it writes.
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return Failure{FileError{EBADMSG, QStringLiteral("Cannot read %1: it holds no JSON object").arg(path)}};
    return document.object();
}

// Reads an account's metadata, or takes the previous scan's entry if the file cannot be read. None
// comes back for an unreadable account that the previous scan did not have; `scan` then passes
// over its calendars as well.
std::optional<SourceFolder> StoreLayout::readSource(const QString &path, const TreeScan &previous, TreeScan &scan) const
{
    const QString file = path + QLatin1Char('/') + sourceFile;
    auto read = readJson(file);
    if (!read) {
        noteUnreadable(scan, file, read.error());
        return knownFolder(previous.sources, path);
    }
    std::vector<StoreIssue> &issues = scan.issues;
    QJsonObject json = std::move(*read);
    SourceFolder folder;
    folder.path = path;
    folder.source.identifier = identifierIn(json).value_or(QString());
    // Without a title in the file the folder's name serves.
    folder.source.title = json.value(QStringLiteral("title")).toString(QDir(path).dirName());
    folder.source.type = typeOf(json.value(QStringLiteral("type")).toString());
    for (const QJsonValue &address : json.value(QStringLiteral("addresses")).toArray())
        folder.source.ownAddresses.append(address.toString());
    if (folder.source.identifier.isEmpty()) {
        // Reported only if there was an identifier and it was bad. A folder without one, such as
        // one that was just created by hand, gets its identifier silently.
        if (json.contains(QStringLiteral("identifier")))
            issues.push_back(StoreIssue{file, QStringLiteral("the identifier is not a UUID; the account got a new one"), false});
        folder.source.identifier = newUuidText();
        // Added to the object that was read, so that keys this code does not know survive the
        // rewrite.
        json.insert(QStringLiteral("identifier"), folder.source.identifier);
        json.insert(QStringLiteral("title"), folder.source.title);
        json.insert(QStringLiteral("type"), typeName(folder.source.type));
        // An identifier that could not be stored would be a different one at the next scan, and
        // whatever refers to the account would lose it. The derived one comes out the same each
        // time.
        if (!writeJson(file, json))
            folder.source.identifier = derivedIdentifier(QDir(m_root).relativeFilePath(path));
    }
    return folder;
}

// Puts a calendar together from its JSON file and the three text files beside it. As with
// accounts, unreadable JSON yields the previous scan's entry, so that a passing read error does
// not look like a removed calendar.
std::optional<CollectionFolder> StoreLayout::readCollection(const QString &path, const StoreSource &source, const TreeScan &previous,
                                                            TreeScan &scan) const
{
    const QString file = path + QLatin1Char('/') + calendarFile;
    auto read = readJson(file);
    if (!read) {
        noteUnreadable(scan, file, read.error());
        return knownFolder(previous.collections, path);
    }
    std::vector<StoreIssue> &issues = scan.issues;
    QJsonObject json = std::move(*read);
    CollectionFolder folder;
    folder.path = path;
    StoreCalendar &calendar = folder.calendar;
    calendar.source = source;
    calendar.identifier = identifierIn(json).value_or(QString());
    // Names other than these two are passed over; a list with nothing known in it counts as no
    // list at all.
    for (const QJsonValue &type : json.value(QStringLiteral("entityTypes")).toArray()) {
        if (type.toString() == QLatin1String("event"))
            calendar.allowedEntityTypes |= EntityTypeBit::Event;
        else if (type.toString() == QLatin1String("reminder"))
            calendar.allowedEntityTypes |= EntityTypeBit::Reminder;
    }
    const bool readOnly = json.value(QStringLiteral("readOnly")).toBool(false);
    if (calendar.identifier.isEmpty()) {
        if (json.contains(QStringLiteral("identifier")))
            issues.push_back(StoreIssue{file, QStringLiteral("the identifier is not a UUID; the calendar got a new one"), false});
        // Like an account's, the new identifier is written back so that the next scan finds it,
        // and it gives way to the derived one if the write fails.
        calendar.identifier = newUuidText();
        // A guess from the first files, only the default for new items: any collection is
        // read for events and reminders alike.
        if (!calendar.allowedEntityTypes)
            calendar.allowedEntityTypes = holdsTasks(path) ? EntityTypeBit::Reminder : EntityTypeBit::Event;
        putCalendarKeys(json, calendar, readOnly);
        if (!writeJson(file, json))
            calendar.identifier = derivedIdentifier(QDir(m_root).relativeFilePath(path));
    }
    // Reached without types when the file has a valid identifier but no known type; the items are
    // not looked at then, and nothing is written.
    if (!calendar.allowedEntityTypes)
        calendar.allowedEntityTypes = EntityTypeBit::Event;
    calendar.title = readText(path + QLatin1Char('/') + nameFile);
    if (calendar.title.isEmpty())
        calendar.title = QDir(path).dirName();
    calendar.color = CalendarColor::fromText(readText(path + QLatin1Char('/') + colorFile));
    bool ordered = false;
    calendar.order = readText(path + QLatin1Char('/') + orderFile).toInt(&ordered);
    // A missing or non-numeric order sorts behind the numbered calendars. `writeMetadata` knows
    // this value as "no order" and does not write it.
    if (!ordered)
        calendar.order = std::numeric_limits<int>::max();
    // The folder's own permission counts here, not that of the item files in it.
    calendar.allowsContentModifications = !readOnly && !calendar.isSubscribed() && isWritable(path);
    return folder;
}

// Reads the tree in three steps whose order matters: collect accounts and calendars, make the
// identifiers distinct, then sort, since the sort falls back on identifiers that the second step
// may change. `previous` supplies both the entries for unreadable folders and the earlier holder
// of a shared identifier.
TreeScan StoreLayout::scan(const TreeScan &previous) const
{
    TreeScan result;
    for (const QString &account : subfolders(m_root)) {
        const std::optional<SourceFolder> source = readSource(m_root + QLatin1Char('/') + account, previous, result);
        if (!source)
            continue;
        result.sources.push_back(*source);
        for (const QString &name : subfolders(source->path)) {
            if (auto collection = readCollection(source->path + QLatin1Char('/') + name, source->source, previous, result))
                result.collections.push_back(std::move(*collection));
        }
    }
    // Where each identifier was found last time, which tells an original from its copy.
    QHash<QString, QString> known;
    for (const CollectionFolder &collection : previous.collections)
        known.insert(collection.calendar.identifier, collection.path);
    separateCopies(result.collections, known, result.issues);
    std::stable_sort(result.collections.begin(), result.collections.end(), [](const CollectionFolder &a, const CollectionFolder &b) {
        if (a.calendar.order != b.calendar.order)
            return a.calendar.order < b.calendar.order;
        const int byTitle = a.calendar.title.compare(b.calendar.title, Qt::CaseInsensitive);
        if (byTitle != 0)
            return byTitle < 0;
        // The last resort for calendars of equal order and title, so that they do not change
        // places from one scan to the next with the order of their folders.
        return a.calendar.identifier < b.calendar.identifier;
    });
    return result;
}

// A calendar folder that was copied brings the identifier of its original along. One holder keeps
// it and the others get new ones, in memory and in their JSON files, because an identifier has to
// lead to a single calendar.
void StoreLayout::separateCopies(std::vector<CollectionFolder> &collections, const QHash<QString, QString> &known,
                                 std::vector<StoreIssue> &issues) const
{
    QHash<QString, std::vector<size_t>> holders;
    for (size_t i = 0; i < collections.size(); ++i)
        holders[collections[i].calendar.identifier].push_back(i);
    const auto changedAt = [&collections](size_t i) {
        return FileStamp::of(collections[i].path + QLatin1Char('/') + calendarFile).changedNanoseconds;
    };
    for (auto entry = holders.cbegin(); entry != holders.cend(); ++entry) {
        const std::vector<size_t> &sharing = *entry;
        if (sharing.size() < 2)
            continue;
        // Empty when the previous scan did not have this identifier; it then matches no path, and
        // the choice by age stands.
        const QString before = known.value(entry.key());
        size_t keeper = sharing.front();
        // First choice: the folder whose metadata changed longest ago. With A changed at 50 and B
        // at 20, B is the keeper for now.
        for (size_t i : sharing) {
            if (changedAt(i) < changedAt(keeper))
                keeper = i;
        }
        // The folder that held the identifier in the previous scan overrules the choice by age: if
        // that was A in the example, A keeps it although B is older. References made since then go
        // on meaning the same calendar.
        for (size_t i : sharing) {
            if (collections[i].path == before)
                keeper = i;
        }
        for (size_t i : sharing) {
            if (i == keeper)
                continue;
            CollectionFolder &copy = collections[i];
            const QString file = copy.path + QLatin1Char('/') + calendarFile;
            // Read again because the scanned folder does not carry the JSON, whose other keys are
            // to be kept.
            auto json = readJson(file);
            copy.calendar.identifier = newUuidText();
            if (json)
                json->insert(QStringLiteral("identifier"), copy.calendar.identifier);
            // Without a successful write the new identifier would be lost by the next scan, hence
            // the one derived from the path, which differs between the copies.
            if (!json || !writeJson(file, *json))
                copy.calendar.identifier = derivedIdentifier(QDir(m_root).relativeFilePath(copy.path));
            issues.push_back(StoreIssue{file,
                                        QStringLiteral("the identifier %1 is also that of %2; this calendar got a new one")
                                            .arg(entry.key(), collections[keeper].path),
                                        false});
        }
    }
}

// Hides the difference between no defaults and unreadable ones: both give empty identifiers. Code
// that must tell them apart, for instance before writing, uses `readDefaults`.
StoreDefaults StoreLayout::defaults() const
{
    auto defaults = readDefaults();
    return defaults ? *defaults : StoreDefaults();
}

Result<StoreDefaults, StoreError> StoreLayout::readDefaults() const
{
    const QString path = m_root + QLatin1Char('/') + defaultsFile;
    // A missing file is no failure here; it comes back as an empty object and so as two empty
    // identifiers.
    const auto json = readJson(path);
    if (!json)
        return Failure{StoreError{StoreError::Code::FileUnreadable, path, json.error().description}};
    return StoreDefaults{json->value(QStringLiteral("defaultEventCalendar")).toString(),
                         json->value(QStringLiteral("defaultReminderList")).toString()};
}

Result<void, StoreError> StoreLayout::writeDefaults(const StoreDefaults &defaults) const
{
    // The object is made new with just these two keys, so a caller changing one default has to
    // pass the other along.
    return writeJson(m_root + QLatin1Char('/') + defaultsFile,
                     QJsonObject{{QStringLiteral("defaultEventCalendar"), defaults.eventCalendar},
                                 {QStringLiteral("defaultReminderList"), defaults.reminderList}});
}

// Takes the calendar by value and replaces its identifier and source, so a filled-in calendar can
// serve as a pattern. The folder is named after the identifier in lower case; later scans go by
// the JSON, not by that name.
Result<CollectionFolder, StoreError> StoreLayout::createCollection(StoreCalendar calendar, const SourceFolder &source) const
{
    calendar.identifier = newUuidText();
    calendar.source = source.source;
    CollectionFolder folder{calendar, source.path + QLatin1Char('/') + calendar.identifier.toLower()};
    if (auto made = makePrivateFolder(folder.path); !made)
        return Failure{writeError(folder.path, made.error())};
    QJsonObject json;
    putCalendarKeys(json, calendar, false);
    if (auto written = writeJson(folder.path + QLatin1Char('/') + calendarFile, json); !written)
        return Failure{written.error()};
    if (auto written = writeMetadata(folder, calendar); !written)
        return Failure{written.error()};
    // Set from the calendar's kind alone, without asking for the folder's permission: the folder
    // was just made and written to.
    folder.calendar.allowsContentModifications = !calendar.isSubscribed();
    return folder;
}

// Stops at the first failure, so files written before it already hold the new values.
Result<void, StoreError> StoreLayout::writeMetadata(const CollectionFolder &folder, const StoreCalendar &calendar) const
{
    if (auto written = writeText(folder.path + QLatin1Char('/') + nameFile, calendar.title); !written)
        return written;
    if (calendar.color.isValid()) {
        if (auto written = writeText(folder.path + QLatin1Char('/') + colorFile, calendar.color.text()); !written)
            return written;
    }
    // The largest int stands for a calendar without an order; written out, it would turn into a
    // real number in the file.
    if (calendar.order != std::numeric_limits<int>::max()) {
        if (auto written = writeText(folder.path + QLatin1Char('/') + orderFile, QString::number(calendar.order)); !written)
            return written;
    }
    return {};
}

Result<void, StoreError> StoreLayout::removeCollection(const CollectionFolder &folder, Date now) const
{
    const QString removed = removedFolder();
    if (auto made = makePrivateFolder(removed); !made)
        return Failure{writeError(removed, made.error())};
    // Rounded to the nearest millisecond, as a plain cast would cut off the fraction: 1000.5
    // seconds become 1000500.
    const qint64 nowMilliseconds = std::llround(now.unixSeconds() * 1000.0);
    // Old removals are cleared out here and nowhere else, so they can outlive their 30 days until
    // another calendar is removed.
    pruneRemoved(removed, nowMilliseconds);
    // The name is made of a UUID, whatever the folder's metadata holds.
    const std::optional<QUuid> identifier = parseUuidText(folder.calendar.identifier);
    // The time in the name is what `removedAt` later reads the age from, and it lets the same
    // calendar be removed more than once. The substitute UUID keeps the name in the form that
    // pruning recognises.
    const QString name = QStringLiteral("%1-%2").arg(identifier ? uuidText(*identifier) : newUuidText()).arg(nowMilliseconds);
    auto moved = m_calls.rename(folder.path, removed + QLatin1Char('/') + name);
    // EXDEV says that the two folders are on different file systems, where a rename is impossible
    // and the contents have to be copied.
    if (!moved && moved.error().code == EXDEV)
        return moveAcross(folder.path, removed, name);
    if (!moved)
        return Failure{writeError(folder.path, moved.error())};
    return {};
}

Result<void, StoreError> StoreLayout::moveAcross(const QString &from, const QString &folder, const QString &name) const
{
    // A hidden copy, renamed into place once whole, and only then the original goes.
    const QString partial = folder + QStringLiteral("/.") + name + partialSuffix;
    const QString target = folder + QLatin1Char('/') + name;
    auto copied = copyTree(from, partial);
    if (copied) {
        if (auto renamed = m_calls.rename(partial, target); !renamed)
            copied = Failure{writeError(target, renamed.error())};
    }
    // Covers a failed copy as well as a failed rename. The original has not been touched at this
    // point, so the calendar simply stays where it was.
    if (!copied) {
        QDir(partial).removeRecursively();
        return copied;
    }
    // The copy's name has to be on the disk before the original is deleted, or a power loss could
    // take both. If the sync fails, both remain and the caller gets the error.
    if (auto synced = m_calls.syncFolder(folder); !synced)
        return Failure{writeError(folder, synced.error())};
    // The copy is complete by now, but the original may be partly gone, since the removal goes on
    // past entries it cannot delete. The message therefore says where the copy is.
    if (!QDir(from).removeRecursively())
        return Failure{StoreError{StoreError::Code::FileNotWritable, from, QStringLiteral("copied to %1, but not removed").arg(target)}};
    return {};
}

Result<void, StoreError> StoreLayout::copyTree(const QString &from, const QString &to) const
{
    if (auto made = makePrivateFolder(to); !made)
        return Failure{writeError(to, made.error())};
    const QDir source(from);
    // Hidden and system entries are included so that nothing is left behind when the original is
    // deleted. The loop relies on a folder coming before its contents, and linked folders are not
    // entered.
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString copy = to + QLatin1Char('/') + source.relativeFilePath(path);
        // Tested first, because `isDir` looks through a link and would turn a linked folder into
        // an empty real one.
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), copy))
                return Failure{StoreError{StoreError::Code::FileNotWritable, copy, {}}};
        } else if (entry.isDir()) {
            if (auto made = makePrivateFolder(copy); !made)
                return Failure{writeError(copy, made.error())};
        } else {
            auto bytes = readWholeFile(path);
            if (!bytes)
                return Failure{StoreError{StoreError::Code::FileUnreadable, path, bytes.error().description}};
            // The first failure ends the copy; the half-filled target is left for `moveAcross` to
            // delete.
            if (auto written = m_calls.write(copy, *bytes); !written)
                return Failure{writeError(copy, written.error())};
        }
    }
    return {};
}

} // namespace talvor
