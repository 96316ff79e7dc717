/*
 * Keeps a keyed set of reminder drafts in memory and mirrors it to one JSON document. Reads and
 * changes first go through a one-time load, which fills the memory map and remembers the same
 * content as what the disk holds. A change then alters memory and hands over to a shared write
 * step, which writes the whole document only when the two maps differ. The second map moves only
 * after a successful write, so a failed one leaves a difference for the next call to pick up.
 */
#include "reminders/model/ReminderDraftFile.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

using DecodeFailure = RecoverableJSONFile::DecodeFailure;

// The file's envelope. Its version is written as 1 and not looked at when read.
struct DraftsData {
    qint64 version = 1;
    QList<RecoveredReminderDraft> drafts;
};

Result<DraftsData, DecodeFailure> decodeDrafts(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure{DecodeFailure::damaged(parseError.errorString())};
    JsonObjectReader reader(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    DraftsData data;
    data.version = reader.integer("version"_L1);
    data.drafts = reader.values<RecoveredReminderDraft>("drafts"_L1, RecoveredReminderDraft::fromJson);
    // The field reads above hand back plain values, and a failure among them shows only here, so
    // nothing in data may be used before this check.
    auto decoded = reader.result(data);
    if (!decoded)
        return Failure{DecodeFailure::damaged(decoded.error().description())};
    return decoded.value();
}

Result<QByteArray, QString> encodeDrafts(const DraftsData &data)
{
    QJsonArray drafts;
    for (const RecoveredReminderDraft &draft : data.drafts)
        drafts.append(draft.toJson());
    return QJsonDocument(QJsonObject{{"version"_L1, data.version}, {"drafts"_L1, drafts}}).toJson(QJsonDocument::Compact);
}

const RecoverableJSONFile::Codec<DraftsData> codec{decodeDrafts, encodeDrafts};

// Newest first; drafts written at the same moment by key, so that the file is stable.
QList<RecoveredReminderDraft> newestFirst(const QHash<QString, RecoveredReminderDraft> &drafts)
{
    QList<RecoveredReminderDraft> list = drafts.values();
    // The hash gives its values in no fixed order. Keys are unique, so this comparison never ends
    // in a tie: a at 10:00, b at 10:05 and c at 10:00 come out as b, a, c.
    std::sort(list.begin(), list.end(), [](const RecoveredReminderDraft &a, const RecoveredReminderDraft &b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return codePointLess(a.key, b.key);
    });
    return list;
}

LocalStoreIssue notWritableIssue()
{
    return LocalStoreIssue{u"Reminder draft storage is not writable."_s, std::nullopt, true};
}

LocalStoreIssue fullIssue()
{
    return LocalStoreIssue{
        u"Too many unsaved reminder drafts: this draft was not kept on disk. Save or discard other drafts first."_s,
        std::nullopt, false};
}

} // namespace

ReminderDraftFile::ReminderDraftFile(Options options) : m_options(std::move(options)) {}

Result<QString, ReminderDraftFile::SaveFailure> ReminderDraftFile::location() const
{
    if (m_options.file)
        return *m_options.file;
    return RecoverableJSONFile::fileURL(fileName);
}

bool ReminderDraftFile::loadIfNeeded()
{
    if (m_loadAttempted)
        return m_allowsWrites;
    // Set before anything can fail, so a load that fails is not tried again and later calls get
    // the stored answer.
    m_loadAttempted = true;

    const auto path = location();
    if (!path) {
        m_storageIssue = LocalStoreIssue{u"Cannot open reminder draft storage: "_s + path.error().description(),
                                         std::nullopt, true};
        m_allowsWrites = false;
        return false;
    }
    auto loaded = RecoverableJSONFile::load(path.value(), codec, m_options.write);
    if (loaded.value) {
        // The same key twice: the later write wins, the first one on a tie.
        for (const RecoveredReminderDraft &draft : std::as_const(loaded.value->drafts)) {
            const auto held = m_drafts.constFind(draft.key);
            // Rows for one key stamped 10:00, 10:05 and 10:05 go like this: the first is inserted,
            // the second replaces it, and the third is not later, so it is skipped.
            if (held == m_drafts.cend() || held->updatedAt < draft.updatedAt)
                m_drafts.insert(draft.key, draft);
        }
    }
    // Taken after duplicate keys are folded, so a document that had some is not rewritten for that
    // alone. When the load gave no value both maps are empty and no write is due.
    m_written = m_drafts;
    m_storageIssue = std::move(loaded.issue);
    m_allowsWrites = loaded.allowsWrites;
    return m_allowsWrites;
}

const QHash<QString, RecoveredReminderDraft> &ReminderDraftFile::drafts()
{
    loadIfNeeded();
    return m_drafts;
}

const std::optional<LocalStoreIssue> &ReminderDraftFile::storageIssue()
{
    loadIfNeeded();
    return m_storageIssue;
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::ensureWritable()
{
    if (loadIfNeeded())
        return {};
    // The fallback covers a load that forbade writes without giving an issue of its own.
    return Failure{SaveFailure{m_storageIssue.value_or(notWritableIssue())}};
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::persist()
{
    // Memory already holds the change; the file is what decides whether a write is due.
    if (m_drafts == m_written)
        return {};
    const auto path = location();
    if (!path)
        return Failure{path.error()};
    auto saved = RecoverableJSONFile::save(DraftsData{1, newestFirst(m_drafts)}, path.value(), codec, true, {},
                                           m_options.write);
    // On failure the old map stays, and the next change or flush compares against it and tries the
    // whole document again.
    if (saved)
        m_written = m_drafts;
    return saved;
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::upsert(const RecoveredReminderDraft &draft)
{
    // Checked before memory is touched, so a refused draft does not show up in drafts().
    if (auto writable = ensureWritable(); !writable)
        return writable;
    const auto held = m_drafts.constFind(draft.key);
    // Only a new key counts against the limit: with 64 drafts held, replacing one still works and
    // a 65th key is refused. A file that was loaded with more rows keeps them all, but takes no
    // new key until fewer than 64 are left.
    if (held == m_drafts.cend() && m_drafts.size() >= capacity)
        return Failure{SaveFailure{fullIssue()}};
    m_drafts.insert(draft.key, draft);
    return persist();
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::remove(const QString &key)
{
    if (auto writable = ensureWritable(); !writable)
        return writable;
    // A missing key changes nothing here, yet the write step still runs and can bring an earlier
    // failed change to disk.
    m_drafts.remove(key);
    return persist();
}

Result<bool, ReminderDraftFile::SaveFailure> ReminderDraftFile::removeIfUnchanged(const RecoveredReminderDraft &draft)
{
    if (auto writable = ensureWritable(); !writable)
        return Failure{writable.error()};
    const auto held = m_drafts.constFind(draft.key);
    // If A was passed in but B has been stored since, B stays and the answer is false. A missing
    // draft goes on to the write step, which matters after a failed removal: the first call
    // already took the draft out of memory, and the second one gets that removal written and
    // answers true.
    if (held != m_drafts.cend() && !(*held == draft))
        return false;
    m_drafts.remove(draft.key);
    if (auto saved = persist(); !saved)
        return Failure{saved.error()};
    return true;
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::removeAll()
{
    if (auto writable = ensureWritable(); !writable)
        return writable;
    // Memory is emptied before the write, so after a failure drafts() is empty while the disk
    // still holds the old rows, until a later call writes.
    m_drafts.clear();
    return persist();
}

Result<void, ReminderDraftFile::SaveFailure> ReminderDraftFile::flush()
{
    if (auto writable = ensureWritable(); !writable)
        return writable;
    return persist();
}

} // namespace talvor
