/*
 * Holds diagnostic events until they are sent, and a marker that tells the next run how this one
 * was left. Each asynchronous call passes a lambda to m_serial, which works on the one Items
 * object, so the list needs no lock. The list is loaded from its file on first use, and changes
 * are written back as a whole file. dueBatch hands out copies; markSent then removes the items,
 * while markFailed moves their due time back. replaceSessionMarker starts a marker, enqueue
 * refreshes it and removeSessionMarker ends it.
 */
#include "diagnostics/DiagnosticsDiskQueue.h"

#include "core/BoundedFileRead.h"
#include "core/CanonicalJson.h"
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "diagnostics/DiagnosticsUploader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace talvor {

namespace {

QJsonObject itemJson(const QueuedDiagnostic &item)
{
    return {{QStringLiteral("id"), uuidText(item.id)},
            {QStringLiteral("event"), item.event.toJson()},
            {QStringLiteral("attempts"), item.attempts},
            {QStringLiteral("nextAttemptAt"), diagnosticDateText(item.nextAttemptAt)}};
}

// A value that is no object reads as an empty one, so the members can be fetched before the single
// test below. The attempts must be a whole number: 3 passes, 3.5 does not.
std::optional<QueuedDiagnostic> itemFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue attempts = object.value(QLatin1String("attempts"));
    const std::optional<QUuid> id = parseUuidText(object.value(QLatin1String("id")).toString());
    const std::optional<DiagnosticEvent> event = DiagnosticEvent::fromJson(object.value(QLatin1String("event")).toObject());
    const std::optional<Date> next = parseDiagnosticDate(object.value(QLatin1String("nextAttemptAt")).toString());
    if (!value.isObject() || !attempts.isDouble() || attempts.toDouble() != std::trunc(attempts.toDouble()) || !id
        || !event || !next)
        return std::nullopt;
    return QueuedDiagnostic{*id, *event, int(attempts.toInteger()), *next};
}

// The marker of the running session.
struct SessionMarker {
    qint64 schema = 2;
    QUuid sessionID;
    Date startedAt;
    Date updatedAt;
    std::optional<DiagnosticEventName> lastEventName;
    std::optional<DiagnosticFeature> lastFeature;
    std::optional<DiagnosticOperation> lastOperation;
    std::optional<DiagnosticEngine> lastEngine;

    QByteArray encoded() const
    {
        QJsonObject object{{QStringLiteral("schema"), schema},
                           {QStringLiteral("sessionID"), uuidText(sessionID)},
                           {QStringLiteral("startedAt"), diagnosticDateText(startedAt)},
                           {QStringLiteral("updatedAt"), diagnosticDateText(updatedAt)}};
        // Absent words are left out instead of written as null; word() reads both as absent.
        if (lastEventName)
            object.insert(QStringLiteral("lastEventName"), rawValue(*lastEventName));
        if (lastFeature)
            object.insert(QStringLiteral("lastFeature"), rawValue(*lastFeature));
        if (lastOperation)
            object.insert(QStringLiteral("lastOperation"), rawValue(*lastOperation));
        if (lastEngine)
            object.insert(QStringLiteral("lastEngine"), rawValue(*lastEngine));
        return canonicalJson(object);
    }

    // A word member: absent when missing; `ok` cleared by an unknown text or a non-text.
    template <DiagnosticWord E>
    static std::optional<E> word(const QJsonObject &object, const QString &key, bool &ok)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        const std::optional<E> read = value.isString() ? fromRawValue<E>(value.toString()) : std::nullopt;
        if (!read)
            ok = false;
        return read;
    }

    // Decodes all or nothing: a missing date or one unknown word voids the whole marker, and the
    // caller gets none.
    static std::optional<SessionMarker> decoded(const QByteArray &bytes)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        SessionMarker marker;
        const QJsonValue schema = object.value(QLatin1String("schema"));
        const std::optional<QUuid> session = parseUuidText(object.value(QLatin1String("sessionID")).toString());
        const std::optional<Date> started = parseDiagnosticDate(object.value(QLatin1String("startedAt")).toString());
        const std::optional<Date> updated = parseDiagnosticDate(object.value(QLatin1String("updatedAt")).toString());
        if (!schema.isDouble() || !session || !started || !updated)
            return std::nullopt;
        // Shared by the four word() calls below, which can clear it but not set it again, so one
        // test after them is enough.
        bool ok = true;
        marker.schema = schema.toInteger();
        marker.sessionID = *session;
        marker.startedAt = *started;
        marker.updatedAt = *updated;
        marker.lastEventName = word<DiagnosticEventName>(object, QStringLiteral("lastEventName"), ok);
        marker.lastFeature = word<DiagnosticFeature>(object, QStringLiteral("lastFeature"), ok);
        marker.lastOperation = word<DiagnosticOperation>(object, QStringLiteral("lastOperation"), ok);
        marker.lastEngine = word<DiagnosticEngine>(object, QStringLiteral("lastEngine"), ok);
        if (!ok)
            return std::nullopt;
        return marker;
    }
};

} // namespace

// The queue's state; touched only on the queue's thread.
class DiagnosticsDiskQueue::Items {
public:
    // The parameters are raised to their floors here: a limit of 0 becomes 1 and a retention of 5
    // becomes 60 seconds. No file is touched yet.
    Items(const QString &storageFolder, int limit, double retention)
        : directory(QDir(storageFolder).filePath(QStringLiteral("Diagnostics"))),
          queueFile(QDir(directory).filePath(QStringLiteral("queue.json"))),
          markerFile(QDir(directory).filePath(QStringLiteral("active-session.json"))), limit(std::max(1, limit)),
          retention(std::max(60.0, retention))
    {
    }

    // Must stay declared before the two file paths: members are initialized in declaration order,
    // and both paths are built from this one.
    const QString directory;
    const QString queueFile;
    const QString markerFile;
    const int limit;
    const double retention;

    // Gives the live list, not a copy, so callers change the queue through the reference. Use this
    // instead of m_items, which is empty until the first call here.
    QList<QueuedDiagnostic> &items()
    {
        if (!m_loaded) {
            // Set before loading, so a file that could not be read is not tried again; the list
            // starts empty and the next write replaces that file.
            m_loaded = true;
            m_items = load();
        }
        return m_items;
    }

    // Drops items that are too old or no longer pass the field checks, then the surplus over the
    // limit. Age is counted from when the event occurred, not from when it was queued, and an
    // event exactly at the cutoff stays.
    void prune(Date now)
    {
        QList<QueuedDiagnostic> &queue = items();
        const qsizetype before = queue.size();
        const Date cutoff = now.addingSeconds(-retention);
        queue.removeIf([cutoff](const QueuedDiagnostic &item) {
            return item.event.occurredAt < cutoff || !SupabaseDiagnosticsUploader::isValid(item.event);
        });
        // New items are appended, so the front holds those queued first: with a limit of 3 and 5
        // items left, the first 2 go.
        if (queue.size() > limit)
            queue.remove(0, queue.size() - limit);
        // Pruning can only shorten the list, so an equal size means nothing changed and the write
        // is spared.
        if (queue.size() != before)
            persist();
    }

    void persist()
    {
        std::ignore = makePrivateFolder(directory); // a failure shows in the write below
        QJsonArray array;
        for (const QueuedDiagnostic &item : std::as_const(items()))
            array.append(itemJson(item));
        const QByteArray bytes = canonicalJson(array);
        // load() reads with the same ceiling, so a larger file could not be read back; the earlier
        // file is kept instead.
        if (bytes.size() > largestQueueFile)
            return;
        // A failed write keeps the previous file; memory stays the truth.
        std::ignore = writeFileDurably(queueFile, bytes);
    }

    // Gives none alike for a missing, unreadable, oversized or undecodable marker. A caller that
    // must tell these from a missing file has to test for the file itself, as replaceSessionMarker
    // does.
    std::optional<SessionMarker> readMarker() const
    {
        const Result<QByteArray, FileError> bytes = readFileOfAtMost(markerFile, largestMarkerFile);
        if (!bytes)
            return std::nullopt;
        return SessionMarker::decoded(*bytes);
    }

    void writeMarker(const SessionMarker &marker) const
    {
        const QByteArray bytes = marker.encoded();
        if (bytes.size() > largestMarkerFile)
            return;
        std::ignore = writeFileDurably(markerFile, bytes); // a marker that cannot be written is left out
    }

private:
    // Treats two failures differently: a file that cannot be read stays on disk, while one that
    // was read but does not decode is deleted.
    QList<QueuedDiagnostic> load() const
    {
        const Result<QByteArray, FileError> bytes = readFileOfAtMost(queueFile, largestQueueFile);
        if (!bytes)
            return {}; // missing, unreadable or too large: left as it is until the next write
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        QList<QueuedDiagnostic> loaded;
        bool decoded = error.error == QJsonParseError::NoError && document.isArray();
        if (decoded) {
            for (const QJsonValue &value : document.array()) {
                std::optional<QueuedDiagnostic> item = itemFromJson(value);
                // One bad item voids the list: if the fourth of ten fails, the three already read
                // are dropped with the rest.
                if (!item) {
                    decoded = false;
                    break;
                }
                loaded.append(std::move(*item));
            }
        }
        if (!decoded) {
            QFile::remove(queueFile);
            return {};
        }
        return loaded;
    }

    bool m_loaded = false;
    QList<QueuedDiagnostic> m_items;
};

DiagnosticsDiskQueue::DiagnosticsDiskQueue(const QString &storageFolder, int limit, double retentionSeconds)
    : m_items(std::make_unique<Items>(storageFolder, limit, retentionSeconds))
{
}

// Defined here because unique_ptr needs the complete Items type to delete it. m_serial is declared
// after m_items and so is destroyed first, while the state its tasks point to still exists.
DiagnosticsDiskQueue::~DiagnosticsDiskQueue() = default;

// The three paths are const and set at construction, so these getters read them without going
// through m_serial.
QString DiagnosticsDiskQueue::directory() const
{
    return m_items->directory;
}

QString DiagnosticsDiskQueue::queueFile() const
{
    return m_items->queueFile;
}

QString DiagnosticsDiskQueue::markerFile() const
{
    return m_items->markerFile;
}

qsizetype DiagnosticsDiskQueue::encodedSize(const DiagnosticEvent &event)
{
    return canonicalJson(event.toJson()).size();
}

double DiagnosticsDiskQueue::retryDelaySeconds(int attempts)
{
    // Attempt 1 waits 30 s, attempt 2 waits 60 s and attempt 10 waits 15360 s; attempt 11 would
    // give 30720 s and is held at 21600 s.
    return std::min(30.0 * std::pow(2.0, attempts - 1), 21600.0);
}

QCoro::Task<> DiagnosticsDiskQueue::enqueue(DiagnosticEvent event, Date now)
{
    // The lambda runs on the queue's thread, so it takes its own event and a plain pointer to the
    // state. This object owns that state and must outlive the call.
    Items *state = m_items.get();
    return m_serial.run([state, event = std::move(event), now] {
        // A refused event is dropped silently, and the session marker is not refreshed for it
        // either.
        if (!SupabaseDiagnosticsUploader::isValid(event) || encodedSize(event) > largestEvent)
            return;
        state->prune(now);
        QList<QueuedDiagnostic> &queue = state->items();
        // The item takes over the event's id, by which markSent and markFailed find it later.
        // Duplicates are not looked for; items sharing an id are marked together.
        queue.append(QueuedDiagnostic{event.id, event, 0, now});
        // Pruning left at most the limit, so the append can exceed it by one, and the oldest item
        // makes room.
        if (queue.size() > state->limit)
            queue.remove(0, queue.size() - state->limit);
        state->persist();

        // A marker is refreshed here but not created, so without a readable one the event is
        // queued all the same.
        std::optional<SessionMarker> marker = state->readMarker();
        if (!marker)
            return;
        marker->updatedAt = now;
        // All four words are replaced together, so the marker describes one event and not a mix of
        // several; the session's id and start stay.
        marker->lastEventName = event.name;
        marker->lastFeature = event.feature;
        marker->lastOperation = event.operation;
        marker->lastEngine = event.modelID;
        state->writeMarker(*marker);
    });
}

QCoro::Task<int> DiagnosticsDiskQueue::count(Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, now] {
        state->prune(now);
        return int(state->items().size());
    });
}

QCoro::Task<QList<DiagnosticsSummaryItem>> DiagnosticsDiskQueue::summary(Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, now] {
        state->prune(now);
        const QList<QueuedDiagnostic> &queue = state->items();
        QList<DiagnosticsSummaryItem> lines;
        // Walks back from the end, where the newest items are: of 120 items it takes indexes 119
        // down to 70.
        for (qsizetype index = queue.size() - 1; index >= 0 && lines.size() < summaryLength; --index) {
            const QueuedDiagnostic &item = queue[index];
            lines.append({item.id, item.event.name, item.event.occurredAt, item.event.outcome});
        }
        return lines;
    });
}

QCoro::Task<QList<QueuedDiagnostic>> DiagnosticsDiskQueue::dueBatch(int count, Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, count, now] {
        state->prune(now);
        // A count of 0 or less still asks for one item.
        const qsizetype wanted = std::clamp(count, 1, int(SupabaseDiagnosticsUploader::largestBatch));
        QList<QueuedDiagnostic> batch;
        // Items still waiting for a retry are passed over and do not hold up those behind them.
        // Nothing is marked as taken, so a second call before markSent or markFailed can return
        // the same items.
        for (const QueuedDiagnostic &item : std::as_const(state->items())) {
            if (batch.size() == wanted)
                break;
            if (item.nextAttemptAt <= now)
                batch.append(item);
        }
        return batch;
    });
}

QCoro::Task<> DiagnosticsDiskQueue::markSent(QSet<QUuid> ids)
{
    Items *state = m_items.get();
    return m_serial.run([state, ids = std::move(ids)] {
        // Ids no longer in the queue, perhaps pruned since the batch was taken, are simply not
        // found.
        state->items().removeIf([&ids](const QueuedDiagnostic &item) { return ids.contains(item.id); });
        state->persist();
    });
}

QCoro::Task<> DiagnosticsDiskQueue::markFailed(QSet<QUuid> ids, Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, ids = std::move(ids), now] {
        for (QueuedDiagnostic &item : state->items()) {
            if (!ids.contains(item.id))
                continue;
            // The count is raised before the delay is computed from it: a first failure goes from
            // 0 to 1 and waits 30 s.
            item.attempts = std::min(item.attempts + 1, attemptsCap);
            item.nextAttemptAt = now.addingSeconds(retryDelaySeconds(item.attempts));
        }
        state->persist();
    });
}

QCoro::Task<std::optional<Date>> DiagnosticsDiskQueue::nextAttemptDate(Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, now] {
        state->prune(now);
        // The result may lie before `now`, which means that an item is already due.
        std::optional<Date> earliest;
        for (const QueuedDiagnostic &item : std::as_const(state->items())) {
            if (!earliest || item.nextAttemptAt < *earliest)
                earliest = item.nextAttemptAt;
        }
        return earliest;
    });
}

QCoro::Task<> DiagnosticsDiskQueue::makeAllDue(Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, now] {
        state->prune(now);
        if (state->items().isEmpty())
            return;
        for (QueuedDiagnostic &item : state->items())
            item.nextAttemptAt = std::min(item.nextAttemptAt, now);
        state->persist();
    });
}

QCoro::Task<> DiagnosticsDiskQueue::removeAll()
{
    Items *state = m_items.get();
    return m_serial.run([state] {
        // Going through items() also marks the list as loaded, so a later call does not bring the
        // old items back from disk. The file is rewritten as an empty array, not deleted.
        state->items().clear();
        state->persist();
    });
}

QCoro::Task<std::optional<PreviousDiagnosticsRun>> DiagnosticsDiskQueue::replaceSessionMarker(QUuid sessionID, Date now)
{
    Items *state = m_items.get();
    return m_serial.run([state, sessionID, now]() -> std::optional<PreviousDiagnosticsRun> {
        // Both the test and the read must come before writeMarker, which replaces the file they
        // look at.
        const bool existed = QFileInfo::exists(state->markerFile);
        const std::optional<SessionMarker> previous = state->readMarker();
        std::ignore = makePrivateFolder(state->directory); // a failure shows as a missing marker
        SessionMarker marker;
        marker.sessionID = sessionID;
        marker.startedAt = now;
        marker.updatedAt = now;
        state->writeMarker(marker);
        // Three outcomes: no file gives none, a file that did not decode gives an empty run, and a
        // readable one gives its last words.
        if (!existed)
            return std::nullopt;
        if (!previous)
            return PreviousDiagnosticsRun{};
        return PreviousDiagnosticsRun{previous->lastFeature, previous->lastOperation, previous->lastEngine};
    });
}

QCoro::Task<> DiagnosticsDiskQueue::removeSessionMarker()
{
    Items *state = m_items.get();
    // With the file gone, the next replaceSessionMarker reports no previous run, which is how an
    // ended session differs from one that broke off.
    return m_serial.run([state] { QFile::remove(state->markerFile); });
}

} // namespace talvor
