/*
 * Keeps the editor's unwritten edits in a JSON file and does its file work on a serial queue.
 * `keep` only stores the latest state; `drain` writes it, one state after another, and is started
 * by `keep` or, for a state kept before the earlier file was read, by the end of `readBack`. The
 * coroutines hold the shared state themselves, so they can finish after the journal object is
 * destroyed. `readBack` has to be called once, or nothing is ever written.
 */
#include "notes/model/NoteEditJournal.h"

#include "core/Quarantine.h"
#include "core/async/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int journalVersion = 1;

// Writes or removes the journal file; runs on the worker thread.
Result<void, FileError> store(const QString &path, const QList<JournaledEdit> &edits)
{
    if (!edits.isEmpty())
        return writeFileDurably(path, NoteEditJournal::encode(edits));
    // Without a file there is nothing to remove, and an empty state counts as stored. After a
    // removal the folder is synced, so that the file does not come back after a power loss.
    if (!QFile::exists(path))
        return {};
    if (!QFile::remove(path))
        return Failure{FileError{EIO, u"Cannot remove %1"_s.arg(path)}};
    return syncFolder(QFileInfo(path).absolutePath());
}

Result<QList<JournaledEdit>, FileError> load(const QString &path)
{
    auto bytes = readWholeFile(path);
    if (!bytes) {
        // A missing file is the normal case when no edits were left, not a failure.
        if (bytes.error().code == ENOENT)
            return QList<JournaledEdit>();
        return Failure{bytes.error()};
    }
    if (auto edits = NoteEditJournal::decode(*bytes))
        return *edits;
    // The file is set aside before anything replaces it.
    auto kept = Quarantine::keep(path, *bytes);
    if (!kept)
        return Failure{kept.error()};
    QFile::remove(path);
    return Failure{FileError{EINVAL, u"The unsaved typing in %1 could not be read; it was kept as %2"_s.arg(path, *kept)}};
}

// The lambdas are made outside any coroutine: GCC 12 destroys the captures of a lambda made
// in a coroutine twice.
QCoro::Task<Result<void, FileError>> storeOnQueue(SerialQueue &queue, const QString &path,
                                                  const QList<JournaledEdit> &edits)
{
    return queue.run([path, edits] { return store(path, edits); });
}

QCoro::Task<Result<QList<JournaledEdit>, FileError>> loadOnQueue(SerialQueue &queue, const QString &path)
{
    return queue.run([path] { return load(path); });
}

QCoro::Task<void> nothingOnQueue(SerialQueue &queue)
{
    return queue.run([] {});
}

} // namespace

// Shared by the journal object and its running coroutines, which is why it lives on the heap and
// not in the journal.
struct NoteEditJournal::State {
    std::optional<QString> path;
    SerialQueue queue;
    // The state to write next.
    std::optional<QList<JournaledEdit>> next;
    // True from the start of `drain` to its end, so that no second drain runs beside it.
    bool writing = false;
    // Set once the earlier file was read, whatever the result, or when there is no path; until
    // then `keep` starts no write.
    bool readBack = false;
    std::optional<FileError> lastFailure;
};

NoteEditJournal::NoteEditJournal(std::optional<QString> directory) : m_state(std::make_shared<State>())
{
    if (directory)
        m_state->path = QDir(*directory).filePath(fileName.toString());
}

NoteEditJournal::~NoteEditJournal() = default;

QByteArray NoteEditJournal::encode(const QList<JournaledEdit> &edits)
{
    QJsonArray list;
    for (const JournaledEdit &edit : edits) {
        // The revision is stored as a string because it can reach 18446744073709551615, beyond
        // what a JSON value in Qt holds exactly as a signed 64-bit integer or a double.
        list.append(QJsonObject{{u"noteID"_s, edit.noteID},
                                {u"bodyHTML"_s, edit.bodyHTML},
                                {u"baseRevision"_s, QString::number(edit.baseRevision)}});
    }
    return QJsonDocument(QJsonObject{{u"version"_s, journalVersion}, {u"edits"_s, list}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QList<JournaledEdit>> NoteEditJournal::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value("version"_L1) != QJsonValue(journalVersion) || !root.value("edits"_L1).isArray())
        return std::nullopt;
    QList<JournaledEdit> edits;
    for (const QJsonValue &value : root.value("edits"_L1).toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue id = entry.value("noteID"_L1);
        const QJsonValue body = entry.value("bodyHTML"_L1);
        bool numeric = false;
        const quint64 revision = entry.value("baseRevision"_L1).toString().toULongLong(&numeric);
        // One bad entry rejects the whole journal, so no edit is dropped silently. An entry that
        // is no object reads as an empty one and fails here, and so does a revision written as a
        // JSON number, since `toString` gives an empty string for it. An empty body is valid.
        if (!id.isString() || id.toString().isEmpty() || !body.isString() || !numeric)
            return std::nullopt;
        edits.append({id.toString(), body.toString(), revision});
    }
    return edits;
}

QCoro::Task<Result<QList<JournaledEdit>, FileError>> NoteEditJournal::readBack()
{
    const std::shared_ptr<State> state = m_state;
    if (state->readBack || !state->path) {
        state->readBack = true;
        co_return QList<JournaledEdit>();
    }
    const QString path = *state->path;
    QCoro::Task<Result<QList<JournaledEdit>, FileError>> reading = loadOnQueue(state->queue, path);
    auto edits = co_await reading;
    state->readBack = true;
    // Writes a state that `keep` took in while the file was still being read.
    if (state->next && !state->writing)
        drain(state);
    co_return edits;
}

void NoteEditJournal::keep(QList<JournaledEdit> edits)
{
    m_state->next = std::move(edits);
    if (m_state->readBack && !m_state->writing && m_state->path)
        drain(m_state);
}

QCoro::Task<void> NoteEditJournal::drain(std::shared_ptr<State> state)
{
    state->writing = true;
    while (state->next) {
        const QList<JournaledEdit> edits = std::move(*state->next);
        // Emptied before the wait, so a state kept during the write is seen by the loop. If B and
        // C are kept while A is being written, C replaces B and the loop writes A, then C.
        state->next.reset();
        const QString path = *state->path;
        QCoro::Task<Result<void, FileError>> writing = storeOnQueue(state->queue, path, edits);
        const auto written = co_await writing;
        state->lastFailure = written ? std::nullopt : std::optional<FileError>(written.error());
    }
    state->writing = false;
}

QCoro::Task<void> NoteEditJournal::settled()
{
    const std::shared_ptr<State> state = m_state;
    // Each turn queues an empty job behind the work already there and then looks again, since a
    // newer state may have come meanwhile. Before the read-back no drain runs, so waiting for
    // `next` to empty would never end; the call returns at once instead.
    while (state->path && state->readBack && (state->writing || state->next)) {
        QCoro::Task<void> turn = nothingOnQueue(state->queue);
        co_await turn;
    }
}

std::optional<FileError> NoteEditJournal::lastFailure() const
{
    return m_state->lastFailure;
}

} // namespace talvor
