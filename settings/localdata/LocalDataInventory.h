#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

// What the program keeps on this computer, how much room each part takes, and the deletion
// of chosen parts. File-based parts are never deleted while the program runs: choosing them
// writes a request that the quit guard arms once every edit is saved, and the next launch
// deletes them before any store opens. The invitation passwords go at once. Stateless: every
// call works on the values it is given.
namespace LocalDataInventory {

// The parts of the local data, in the order the inventory keeps for equal sizes.
enum class Kind {
    Notes,
    Links,
    People,
    ReminderDrafts,
    RecentlyDeleted,
    InviteOutbox,
    SlotProposals,
    AudioRecovery,
    Quarantine,
    DurationMetadata,
    Planning,
    CalendarBookkeeping,
    Caches,
    Diagnostics,
    Widget,
    Settings,
    Credentials,
    Models,
};

QList<Kind> allKinds();
QString rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(const QString &raw);
QString title(Kind kind);
QString summary(Kind kind);
// Parts that are not the user's own records: listed after the others and not ticked ahead.
bool isAuxiliary(Kind kind);
// Parts deleted only at the next launch: all but the passwords.
bool isDeferred(Kind kind);

// Where the local data lives.
struct Locations {
    // The program's data folder (~/.local/share/Talvor).
    QString dataDirectory;
    // The folder of the local object store's database (the schedule records).
    QString coreDataDirectory;
    // The program's configuration folder (~/.config/Talvor): the preferences file
    // ("defaults.json") and the access grants.
    QString configDirectory;
    // The program's cache folder (~/.cache/Talvor).
    QString cacheDirectory;
    // The folder shared with the widget program, when the program has one.
    std::optional<QString> widgetDirectory;
    // Deletes the invitation account passwords; true when that worked. The secret service
    // answers later, so the deletion ends when the task does.
    std::function<QCoro::Task<bool>()> eraseCredentials;

    // The folders under which every listed file lies; nothing outside them is ever removed.
    QStringList roots() const;
};

// One part found on disk.
struct Entry {
    Kind kind = Kind::Notes;
    // The part's files and folders that existed when the entry was built.
    QStringList files;
    // Bytes for file parts; the number of preferences for the settings; 0 for the passwords.
    qint64 size = 0;

    QString id() const { return rawValue(kind); }
    bool operator==(const Entry &) const = default;
};

// One thing that went wrong, worded when it is shown.
struct EraseFailure {
    enum class Reason {
        // A file of `kind` could not be removed; `detail` says why.
        Removal,
        // A part that cannot be deleted here (the passwords at launch), or the passwords hook
        // missing or answering false.
        Kind,
        // The request could not be written; `detail` says why.
        Schedule,
        // The request found at launch was damaged or left by a run that did not quit cleanly.
        DamagedRequest,
    };
    Reason reason = Reason::Kind;
    std::optional<LocalDataInventory::Kind> kind;
    QString detail;

    QString text() const;
    bool operator==(const EraseFailure &) const = default;
};

struct EraseResult {
    qint64 freedBytes = 0;
    QList<Kind> erasedKinds;
    QList<Kind> scheduledKinds;
    QList<EraseFailure> failures;
    // A request was written: the deletion happens at the next launch.
    bool restartRequired = false;

    bool isEmpty() const { return erasedKinds.isEmpty() && scheduledKinds.isEmpty() && failures.isEmpty(); }
    QStringList failureLines() const;
    bool operator==(const EraseResult &) const = default;
};

// What the quit guard may do with a pending request.
struct QuitArming {
    bool mayQuit = true;
    // Why the quit was refused, for the user; empty when it may go on.
    QString refusal;
};

// The request file's name in the data folder.
inline constexpr char16_t requestFileName[] = u".pending-local-data-erasure.json";

// The standard locations of this program; none when the system names no data folder.
std::optional<Locations> defaultLocations();

// The kind's files and folders, whether or not they exist.
QStringList erasableFiles(Kind kind, const Locations &locations);
// The kind that the file or folder at `path` belongs to: the kind listing it or a folder
// holding it. None for a file no kind covers.
std::optional<Kind> owningKind(const QString &path, const Locations &locations);

// The parts that exist now, the user's records first, larger first.
QList<Entry> buildInventory(const Locations &locations);
// Writes a request for the chosen kinds but the passwords, then deletes the passwords when
// chosen; ends once the secret service has answered.
QCoro::Task<EraseResult> scheduleErasure(QList<Entry> entries, Locations locations);
// At quit: arms a prepared request. A request already armed (its deletion failed at this
// run's launch) or a damaged one is removed and the quit is refused, with the reason.
QuitArming confirmPendingErasureAtQuit(const Locations &locations);
// At launch, before any store opens: carries out an armed request.
EraseResult performPendingErasure(const Locations &locations);
// Removes the request; the error of the removal, if any (ignored by every caller so far).
bool removePendingErasureRequest(const Locations &locations);
// Deletes the kinds now.
EraseResult eraseNow(const QList<Kind> &kinds, const Locations &locations);


} // namespace LocalDataInventory

} // namespace talvor
