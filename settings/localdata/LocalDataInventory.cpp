/*
 * Maps each kind of local data to its paths and uses that one mapping to list, measure and delete
 * the data. Deleting files passes through a small JSON request in the data folder:
 * scheduleErasure() writes it as prepared, confirmPendingErasureAtQuit() turns it to armed, and
 * performPendingErasure() acts on it at the next launch only if it is armed. A request in the
 * wrong phase for its moment, or one that breaks a rule, is removed and reported instead of
 * carried out. Passwords have no files and go through the hook in Locations. The request file is
 * the only state carried from one step to the next.
 */
#include "settings/localdata/LocalDataInventory.h"

#include "core/DurableFile.h"
#include "core/FileTree.h"
#include "core/LocalizedText.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/DefaultsFileFormat.h"
#include "platform/defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor::LocalDataInventory {

namespace {

// Written into each request and compared on reading. Raising it makes a request still pending from
// before count as damaged, so nothing is deleted for it.
constexpr int requestVersion = 1;

// The raw name is what the request file stores, so changing one makes a pending request that holds
// the old name invalid. The titles and summaries are only shown.
struct KindInfo {
    Kind kind;
    QStringView raw;
    QStringView titleRu;
    QStringView titleEn;
    QStringView summaryRu;
    QStringView summaryEn;
};

// Rows must stand in the order of the Kind enumerators, because info() uses the enumerator's value
// as the index: Kind::People is 2 and so takes the third row. The order also decides ties in the
// inventory and which kind owningKind() finds first.
const KindInfo kinds[] = {
    {Kind::Notes, u"notes", u"Заметки Talvor", u"Talvor notes", u"Тексты заметок и их резервная копия.",
     u"Note texts and their backup copy."},
    {Kind::Links, u"links", u"Связи объектов", u"Object links",
     u"Связи задача↔заметка/контакт/событие. Сами объекты не трогаются.",
     u"Task↔note/contact/event links. The objects themselves are untouched."},
    {Kind::People, u"people", u"Граф «Люди»", u"People graph", u"Проекты, участники, статусы и расположение узлов.",
     u"Projects, members, statuses and node layout."},
    {Kind::ReminderDrafts, u"reminderDrafts", u"Черновики напоминаний", u"Reminder drafts",
     u"Набранный текст, ещё не записанный в Напоминания.", u"Typed text not yet written to Reminders."},
    {Kind::RecentlyDeleted, u"recentlyDeleted", u"Недавно удалённое", u"Recently deleted",
     u"Снимки удалённого для отмены.", u"Snapshots of deleted items kept for undo."},
    {Kind::InviteOutbox, u"inviteOutbox", u"Очередь приглашений", u"Invitation outbox",
     u"Отправленные и ожидающие приглашения.", u"Sent and pending invitations."},
    {Kind::SlotProposals, u"slotProposals", u"Предложенные слоты", u"Proposed slots",
     u"Предложения времени, ещё не принятые.", u"Time proposals you haven't accepted yet."},
    {Kind::AudioRecovery, u"audioRecovery", u"Аудио незавершённых записей", u"Unfinished recording audio",
     u"Записи встреч, прерванные сбоем и ещё не расшифрованные.",
     u"Meeting recordings interrupted by a crash and not transcribed yet."},
    {Kind::Quarantine, u"quarantine", u"Карантин повреждённых файлов", u"Quarantined damaged files",
     u"Копии файлов, которые не удалось прочитать. Оставлены как улика.",
     u"Copies of files that couldn't be read. Kept as evidence."},
    {Kind::DurationMetadata, u"durationMetadata", u"Длительность напоминаний", u"Reminder durations",
     u"Время окончания напоминаний — то, чего нет в календарном формате задач. Сами напоминания останутся.",
     u"Reminder end times, which the calendar format of tasks has no field for. The reminders themselves stay."},
    {Kind::Planning, u"planning", u"Данные планирования", u"Planning data",
     u"База планирования, её журнал, резервная копия переноса и локальное хранилище синхронизации. Календари и "
     u"напоминания не трогаются.",
     u"The planning database, its journal, its migration backup and the local sync store. Calendars and reminders "
     u"are untouched."},
    {Kind::CalendarBookkeeping, u"calendarBookkeeping", u"Служебные записи календаря", u"Calendar bookkeeping",
     u"Соответствия событий, подсказки поиска, состояние уведомлений и отложенные календари. Сами события останутся.",
     u"Event identities, look-up hints, notification state and calendars set aside. The events themselves stay."},
    {Kind::Caches, u"caches", u"Производные кэши", u"Derived caches",
     u"Кэш праздников, устаревший поисковый индекс заметок и прочие кэши. Исходные данные не затрагиваются.",
     u"Holiday cache, the obsolete notes search index and other caches. Source data is untouched."},
    {Kind::Diagnostics, u"diagnostics", u"Диагностика", u"Diagnostics",
     u"Очередь диагностических событий и идентификатор установки.",
     u"The queue of diagnostic events and the installation identifier."},
    {Kind::Widget, u"widget", u"Данные виджета", u"Widget data",
     u"Снимок дня и команды, которыми обменивается виджет. Виджет построит их заново.",
     u"The day snapshot and commands shared with the widget. The widget builds them again."},
    {Kind::Settings, u"settings", u"Настройки Talvor", u"Talvor settings",
     u"Язык, рабочие часы, скрытые списки, иконки, расположение окон.",
     u"Language, working hours, hidden lists, icons, window layout."},
    {Kind::Credentials, u"credentials", u"Пароли аккаунтов приглашений", u"Invitation account passwords",
     u"Пароли из связки ключей, которыми отправляются приглашения.",
     u"Keyring passwords used to send invitations."},
    {Kind::Models, u"models", u"Скачанные модели", u"Downloaded models",
     u"Веса распознавания речи и локальной модели. Не пользовательские данные — их можно скачать заново.",
     u"Speech and local model weights. Not your data — they can be downloaded again."},
};

// There is no range check, so a new enumerator needs its row in the table before anything asks for
// its name or title.
const KindInfo &info(Kind kind)
{
    return kinds[int(kind)];
}

QString in(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

// A JSON store's file in the data folder and the backup kept beside it.
QStringList fileWithBackup(const Locations &locations, const QString &name)
{
    const QString file = in(locations.dataDirectory, name);
    return {file, file + u".backup"_s};
}

// The SQLite database at `path` with its write-ahead log and shared memory.
QStringList database(const QString &path)
{
    // The three belong together: the log can hold committed changes that the main file lacks. The
    // side files may be absent, and the callers skip paths that do not exist.
    return {path, path + u"-wal"_s, path + u"-shm"_s};
}

// The files of the local cloud containers, the store this computer syncs through: each
// container's database with its journal and the identity of its user beside it.
QStringList cloudContainerFiles(const QString &data)
{
    // The container names are not fixed, so they are looked up on disk. Unlike the other paths of
    // a kind, these appear only when they exist at the time of the call. Folders below the data
    // folder are not searched.
    QStringList files;
    const QDir folder(data);
    for (const QString &name : folder.entryList({u"cloud-*.sqlite"_s, u"cloud-*.sqlite-wal"_s, u"cloud-*.sqlite-shm"_s,
                                                 u"cloud-*.user"_s},
                                                QDir::Files | QDir::Hidden, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

QString requestPath(const Locations &locations)
{
    return in(locations.dataDirectory, QString::fromUtf16(requestFileName));
}

// The root folder under which `path` lies, for the removal's containment check.
QString rootOf(const QString &path, const Locations &locations)
{
    // The longest matching root wins when roots lie inside one another: with /d and /d/w, the path
    // /d/w/x belongs to /d/w. Adding the slash keeps /d2/x from matching /d. A path under no root
    // gives an empty string.
    QString best;
    for (const QString &root : locations.roots()) {
        const QString folder = QDir::cleanPath(root);
        if ((path == folder || path.startsWith(folder + u'/')) && folder.size() > best.size())
            best = folder;
    }
    // A root folder itself (the widget's) is held by the folder above it.
    return best == QDir::cleanPath(path) ? QFileInfo(best).absolutePath() : best;
}

// A request starts out prepared. Armed means that the quit step has confirmed it, and only then
// may a launch delete anything.
struct PendingRequest {
    QStringList kinds;
    bool armed = false;
};

// A prepared request for two kinds reads
// {"kinds":["caches","notes"],"phase":"prepared","version":1}. Whatever is written here has to
// pass the checks of readPendingRequest().
QByteArray encode(const PendingRequest &request)
{
    QJsonObject object;
    object.insert(u"version"_s, requestVersion);
    object.insert(u"kinds"_s, QJsonArray::fromStringList(request.kinds));
    object.insert(u"phase"_s, request.armed ? u"armed"_s : u"prepared"_s);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The request in the file, when every rule of a valid request holds.
std::optional<PendingRequest> readPendingRequest(const QString &path)
{
    // An unreadable file gives the same empty answer as a damaged one. Callers therefore test
    // first whether the file exists, to tell "no request" from "bad request".
    const Result<QByteArray, FileError> bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(u"version"_s);
    const QJsonValue kindsValue = object.value(u"kinds"_s);
    const QJsonValue phase = object.value(u"phase"_s);
    if (!version.isDouble() || version.toDouble() != requestVersion || !kindsValue.isArray() || !phase.isString())
        return std::nullopt;
    if (phase.toString() != u"prepared" && phase.toString() != u"armed")
        return std::nullopt;
    PendingRequest request;
    request.armed = phase.toString() == u"armed";
    QSet<QString> seen;
    for (const QJsonValue &value : kindsValue.toArray()) {
        if (!value.isString())
            return std::nullopt;
        const QString raw = value.toString();
        const std::optional<Kind> kind = kindFromRawValue(raw);
        // One bad name rejects the whole request instead of being skipped, so a deletion is never
        // carried out in part from a doubtful file. Unknown names, the passwords and repeats such
        // as ["notes","notes"] all count as bad.
        if (!kind || !isDeferred(*kind) || seen.contains(raw))
            return std::nullopt;
        seen.insert(raw);
        request.kinds.append(raw);
    }
    // scheduleErasure() writes no request without kinds, so an empty list did not come from it.
    if (request.kinds.isEmpty())
        return std::nullopt;
    return request;
}

// The number of preferences in the preferences file; none when it cannot be read.
qsizetype preferenceCount(const Locations &locations)
{
    const Result<QByteArray, FileError> bytes = readWholeFile(in(locations.configDirectory, u"defaults.json"_s));
    if (!bytes)
        return 0;
    const auto values = DefaultsFileFormat::decode(*bytes);
    return values ? values->size() : 0;
}

// Drops the result of the removal: the callers go on to report their own outcome either way.
void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

// Carries no detail, so text() shows the kind's title alone.
EraseFailure kindFailure(Kind kind)
{
    return EraseFailure{EraseFailure::Reason::Kind, kind, QString()};
}

} // namespace

QList<Kind> allKinds()
{
    QList<Kind> all;
    for (const KindInfo &kind : kinds)
        all.append(kind.kind);
    return all;
}

QString rawValue(Kind kind)
{
    return info(kind).raw.toString();
}

// The match is exact, including case, and undoes rawValue(). Text from the request file comes
// through here, so an unknown name is an expected answer and not an error.
std::optional<Kind> kindFromRawValue(const QString &raw)
{
    for (const KindInfo &kind : kinds)
        if (kind.raw == raw)
            return kind.kind;
    return std::nullopt;
}

QString title(Kind kind)
{
    return localized(info(kind).titleRu, info(kind).titleEn);
}

QString summary(Kind kind)
{
    return localized(info(kind).summaryRu, info(kind).summaryEn);
}

bool isAuxiliary(Kind kind)
{
    switch (kind) {
    case Kind::Caches:
    case Kind::Diagnostics:
    case Kind::Widget:
    case Kind::Settings:
    case Kind::Credentials:
    case Kind::Models:
        return true;
    // A kind not named above counts as the user's own record, so a new kind is listed among the
    // first until it is added here.
    default:
        return false;
    }
}

bool isDeferred(Kind kind)
{
    // Passwords are not files in these folders, so the request file cannot stand for them;
    // readPendingRequest() rejects a request that names them.
    return kind != Kind::Credentials;
}

QStringList Locations::roots() const
{
    QStringList folders{dataDirectory, coreDataDirectory, configDirectory, cacheDirectory};
    if (widgetDirectory)
        folders.append(*widgetDirectory);
    // Unset folders drop out, and a folder used twice counts once: defaultLocations() gives the
    // data folder and the object store's folder the same path.
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

QString EraseFailure::text() const
{
    switch (reason) {
    case Reason::Removal:
        // For the notes and the detail "disk error" this gives "Talvor notes: disk error" in
        // English.
        return (kind ? title(*kind) : QString()) + u": "_s + detail;
    case Reason::Kind:
        return kind ? title(*kind) : QString();
    case Reason::Schedule:
        return localized(u"Не удалось запланировать удаление", u"Couldn't schedule deletion") + u": "_s + detail;
    case Reason::DamagedRequest:
        return localized(u"Запрос удаления повреждён и отменён.", u"The deletion request was damaged and cancelled.");
    }
    return QString();
}

QStringList EraseResult::failureLines() const
{
    QStringList lines;
    for (const EraseFailure &failure : failures)
        lines.append(failure.text());
    return lines;
}

std::optional<Locations> defaultLocations()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a data folder there is nothing to build the other paths on, so the caller gets no
    // locations at all.
    if (data.isEmpty())
        return std::nullopt;
    Locations locations;
    locations.dataDirectory = QDir::cleanPath(data);
    locations.coreDataDirectory = locations.dataDirectory;
    // Taken from the preferences file's own path, so the two cannot drift apart. The passwords
    // hook stays unset here; until the caller fills it in, buildInventory() leaves the passwords
    // out.
    locations.configDirectory = QFileInfo(UserDefaults::standardFilePath()).absolutePath();
    locations.cacheDirectory =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Talvor"_s);
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The widget's folder needs both a group name and a shared data folder; if either is missing
    // it stays empty and the widget kind has no files.
    if (const std::optional<QString> group = BundleInfo::main().widgetAppGroup(); group && !shared.isEmpty())
        locations.widgetDirectory = QDir::cleanPath(shared + u'/' + *group);
    return locations;
}

// The inventory, the deletion and owningKind() all take their paths from here, so a path added to
// a kind is at once shown, counted and deleted with it. Each path has to lie under one of the
// roots. The folders in `locations` should be in clean form, since paths are compared as text.
QStringList erasableFiles(Kind kind, const Locations &locations)
{
    const QString &data = locations.dataDirectory;
    switch (kind) {
    case Kind::Notes:
        // The notes' backup puts "backup" before the extension, so fileWithBackup(), which appends
        // it at the end, does not fit here.
        return {in(data, u"Notes"_s), in(data, u"local-notes-v1.json"_s), in(data, u"local-notes-v1.backup.json"_s)};
    case Kind::Links:
        return fileWithBackup(locations, u"object-links.json"_s);
    case Kind::People:
        return fileWithBackup(locations, u"contact-graph.json"_s);
    case Kind::ReminderDrafts:
        return fileWithBackup(locations, u"reminder-drafts.json"_s) + fileWithBackup(locations, u"new-reminder-drafts.json"_s);
    case Kind::RecentlyDeleted:
        return fileWithBackup(locations, u"recently-deleted.json"_s);
    case Kind::InviteOutbox:
        return fileWithBackup(locations, u"invite-outbox.json"_s);
    case Kind::SlotProposals:
        return fileWithBackup(locations, u"slot-proposals.json"_s);
    case Kind::AudioRecovery:
        return {in(data, u"AudioRecovery"_s)};
    case Kind::Quarantine:
        return {in(data, u"Quarantine"_s)};
    case Kind::DurationMetadata:
        // Two databases of three files each make six paths.
        return database(in(locations.coreDataDirectory, u"Slot.sqlite"_s)) +
               database(in(locations.coreDataDirectory, u"Slot-recovery.sqlite"_s));
    case Kind::Planning:
        return QStringList{in(data, u"Planning"_s), in(data, u"LocalCloud"_s)} + cloudContainerFiles(data);
    case Kind::CalendarBookkeeping:
        return fileWithBackup(locations, u"event-identity-edits-v1.json"_s) +
               fileWithBackup(locations, u"event-lookup-hints-v1.json"_s) +
               QStringList{in(data, u"local-notifications-v1.json"_s), in(data, u"widget-pending-deletions.json"_s),
                           in(data, u"removed-calendars"_s)};
    case Kind::Caches:
        // The last path is the whole cache folder, itself a root. rootOf() then answers with the
        // folder above it, as it does for the widget's.
        return {in(data, u"holidays"_s), in(data, u"notes-index.json"_s), locations.cacheDirectory};
    case Kind::Diagnostics:
        return {in(data, u"Diagnostics"_s), in(data, u"ConsentedDiagnosticsV2"_s), in(data, u"ConsentedDiagnosticsV3"_s),
                in(data, u"PrivateDiagnosticsV3"_s)};
    case Kind::Widget:
        return locations.widgetDirectory ? QStringList{*locations.widgetDirectory} : QStringList();
    case Kind::Settings:
        return {in(locations.configDirectory, u"defaults.json"_s), in(locations.configDirectory, u"calendar-access.json"_s),
                in(locations.configDirectory, u"contacts-access.json"_s)};
    case Kind::Credentials:
        // An empty list looks like "nothing left to delete", so eraseNow() and buildInventory()
        // handle this kind before they ask for its files.
        return {};
    case Kind::Models:
        return {in(data, u"Models"_s)};
    }
    return {};
}

std::optional<Kind> owningKind(const QString &path, const Locations &locations)
{
    // Cleaning removes "..", doubled and trailing slashes, so that the text comparison holds.
    const QString cleaned = QDir::cleanPath(path);
    for (Kind kind : allKinds())
        for (const QString &file : erasableFiles(kind, locations))
            if (cleaned == file || cleaned.startsWith(file + u'/'))
                return kind;
    return std::nullopt;
}

QList<Entry> buildInventory(const Locations &locations)
{
    QList<Entry> entries;
    for (Kind kind : allKinds()) {
        // Has no files to look for; it is added after the loop when there is a hook that can
        // delete it.
        if (kind == Kind::Credentials)
            continue;
        Entry entry{kind, {}, 0};
        for (const QString &file : erasableFiles(kind, locations)) {
            if (!pathExists(file))
                continue;
            entry.files.append(file);
            entry.size += fileTreeSize(file);
        }
        if (kind == Kind::Settings) {
            // Listed while any preference is set; its size is their number.
            const qsizetype count = preferenceCount(locations);
            // With no preferences set, the part is still listed if one of its files exists, such
            // as contacts-access.json, and then has the size 0.
            if (count == 0 && entry.files.isEmpty())
                continue;
            // Replaces the bytes summed up above, so this entry's size must not be added to those
            // of the others.
            entry.size = count;
        } else if (entry.files.isEmpty()) {
            continue;
        }
        entries.append(entry);
    }
    if (locations.eraseCredentials)
        entries.append(Entry{Kind::Credentials, {}, 0});
    // The user's records come first whatever their size: 10 bytes of notes stand above a gigabyte
    // of models. Within a group the numbers are compared as they are, so 40 preferences rank below
    // a cache of 4096 bytes. The stable sort keeps table order for equal sizes.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (isAuxiliary(a.kind) != isAuxiliary(b.kind))
            return !isAuxiliary(a.kind);
        return a.size > b.size;
    });
    return entries;
}

// Works through all the chosen kinds even after a failure, so one stuck file does not keep the
// rest. It deletes at once and expects that no store has these files open.
EraseResult eraseNow(const QList<Kind> &chosen, const Locations &locations)
{
    EraseResult result;
    for (Kind kind : chosen) {
        if (kind == Kind::Credentials) {
            // The passwords need the asynchronous hook, which this plain function does not call,
            // so they are reported as not deleted.
            result.failures.append(kindFailure(kind));
            continue;
        }
        bool failed = false;
        for (const QString &file : erasableFiles(kind, locations)) {
            // Skipping what is already gone lets a second run finish a deletion that stopped
            // halfway.
            if (!pathExists(file))
                continue;
            // Measured before the removal, since afterwards there is nothing left to measure. For
            // the settings too this is bytes, not the number of preferences.
            const qint64 size = fileTreeSize(file);
            const Result<void, FileError> removed = removeFileTree(file, rootOf(file, locations));
            if (removed) {
                result.freedBytes += size;
            } else {
                failed = true;
                result.failures.append(EraseFailure{EraseFailure::Reason::Removal, kind, removed.error().description});
            }
        }
        // One failed file keeps the kind off this list, though the bytes of its removed files stay
        // in freedBytes. A kind with no files on disk counts as erased.
        if (!failed)
            result.erasedKinds.append(kind);
    }
    return result;
}

// The parameters are values because the coroutine can be suspended while the passwords are
// deleted. References to the caller's objects might be gone by then, and the hook inside
// `locations` has to live until its task ends.
QCoro::Task<EraseResult> scheduleErasure(QList<Entry> entries, Locations locations)
{
    QList<Kind> chosen;
    for (const Entry &entry : std::as_const(entries))
        if (!chosen.contains(entry.kind))
            chosen.append(entry.kind);
    // Sorting by raw name makes the same choice give the same file, in whatever order the entries
    // came.
    std::sort(chosen.begin(), chosen.end(), [](Kind a, Kind b) { return rawValue(a) < rawValue(b); });

    EraseResult result;
    // Does two things: it notes whether the passwords were chosen and takes them out of the list
    // meant for the request file.
    const bool credentials = chosen.removeAll(Kind::Credentials) > 0;
    // The request goes first: it is written before this returns, whatever the secret service
    // does later.
    if (!chosen.isEmpty()) {
        // A new request replaces an earlier one and is not merged with it: choosing the notes and
        // later only the caches leaves just the caches scheduled. When only the passwords are
        // chosen, an earlier request stays as it is.
        PendingRequest request;
        for (Kind kind : std::as_const(chosen))
            request.kinds.append(rawValue(kind));
        // The durable write makes the folder 0700 and the file 0600, and replaces an earlier
        // request only with a complete new one.
        const Result<void, FileError> written = writeFileDurably(requestPath(locations), encode(request));
        if (written) {
            result.scheduledKinds = chosen;
            result.restartRequired = true;
        } else {
            result.failures.append(EraseFailure{EraseFailure::Reason::Schedule, std::nullopt, written.error().description});
        }
    }
    if (credentials) {
        bool erased = false;
        // With no hook set, `erased` stays false and the passwords are reported as a failure.
        if (locations.eraseCredentials) {
            QCoro::Task<bool> erasing = locations.eraseCredentials();
            erased = co_await erasing;
        }
        // A failure with the passwords goes to the front, ahead of one from writing the request.
        // It does not undo a request already written.
        if (erased)
            result.erasedKinds.append(Kind::Credentials);
        else
            result.failures.prepend(kindFailure(Kind::Credentials));
    }
    co_return result;
}

// Answers "may quit" in two cases: there is no request, or a prepared one has just been armed. The
// other outcomes refuse this quit and give the user a reason.
QuitArming confirmPendingErasureAtQuit(const Locations &locations)
{
    const QString path = requestPath(locations);
    if (!pathExists(path))
        return {};
    const std::optional<PendingRequest> request = readPendingRequest(path);
    if (request && !request->armed) {
        // Only the phase changes; the kinds are written back as they were read.
        PendingRequest armed = *request;
        armed.armed = true;
        const Result<void, FileError> written = writeFileDurably(path, encode(armed));
        if (written)
            return {};
        // The file is not removed on this path, so the next quit reads it again.
        return {false, localized(u"Не удалось подготовить удаление локальных данных (%1). Удаление отменено; "
                                 u"завершите Talvor ещё раз или запланируйте удаление заново.",
                                 u"The deletion of local data could not be prepared (%1). It was cancelled; quit "
                                 u"Talvor again, or schedule the deletion anew.")
                           .arg(written.error().description)};
    }
    // Removed before refusing, so that the next quit finds no request and can go ahead.
    removeQuietly(path);
    // A valid request that gets this far is an armed one, as both outcomes for a prepared one
    // return above. It is still here because performPendingErasure() keeps the file when a
    // deletion fails.
    if (request)
        return {false, localized(u"Удаление локальных данных при последнем запуске удалось не полностью. Оставшийся "
                                 u"запрос удаления отменён; завершите Talvor ещё раз или запланируйте удаление заново.",
                                 u"The deletion of local data at the last launch did not complete. The request left "
                                 u"behind was cancelled; quit Talvor again, or schedule the deletion anew.")};
    return {false, localized(u"Запрос удаления локальных данных был повреждён и отменён. Завершите Talvor ещё раз "
                             u"или запланируйте удаление заново.",
                             u"The request to delete local data was damaged and has been cancelled. Quit Talvor "
                             u"again, or schedule the deletion anew.")};
}

EraseResult performPendingErasure(const Locations &locations)
{
    const QString path = requestPath(locations);
    if (!pathExists(path))
        return {};
    const std::optional<PendingRequest> request = readPendingRequest(path);
    // A request that is still prepared never passed the quit step, as after a crash, so nothing is
    // deleted for it. It is reported in the same way as a damaged file.
    if (!request || !request->armed) {
        removeQuietly(path);
        EraseResult damaged;
        damaged.failures.append(EraseFailure{EraseFailure::Reason::DamagedRequest, std::nullopt, QString()});
        return damaged;
    }
    QList<Kind> chosen;
    // The names can be turned into kinds without a check, because readPendingRequest() accepts
    // only known ones.
    for (const QString &raw : request->kinds)
        chosen.append(*kindFromRawValue(raw));
    EraseResult result = eraseNow(chosen, locations);
    // After a failure the armed request stays on disk. The quit step then removes it and tells the
    // user; if the run ends without that step, the next launch tries again and skips what is
    // already gone.
    if (result.failures.isEmpty())
        removeQuietly(path);
    return result;
}

bool removePendingErasureRequest(const Locations &locations)
{
    // True when a file was removed. False covers both a failed removal and there being no request.
    return QFile::remove(requestPath(locations));
}

} // namespace talvor::LocalDataInventory
