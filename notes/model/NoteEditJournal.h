#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace talvor {

// Text typed into a note that was not yet in the notes file, and the revision it was typed on.
struct JournaledEdit {
    QString noteID;
    QString bodyHTML;
    quint64 baseRevision = 0;
    bool operator==(const JournaledEdit &) const = default;
};

// A small file beside the notes file that holds the editor's unwritten text, so that what was
// typed during the quiet wait before a write survives the program being killed. Each change
// replaces the whole file atomically on a worker thread; changes that come while a write runs
// are folded into one write of the latest state. Nothing is written before the file an earlier
// run left has been read back, and a file that cannot be read back is set aside, not
// overwritten.
class NoteEditJournal {
public:
    static constexpr QStringView fileName = u"pending-edits-v1.json";
    // Where an unreadable journal is moved before a new one is written.
    static constexpr QStringView damagedFileName = u"pending-edits-v1.damaged.json";

    // `directory`: the folder of the notes file; none keeps nothing.
    explicit NoteEditJournal(std::optional<QString> directory);
    // A write under way finishes on its own.
    ~NoteEditJournal();
    NoteEditJournal(const NoteEditJournal &) = delete;
    NoteEditJournal &operator=(const NoteEditJournal &) = delete;

    static QByteArray encode(const QList<JournaledEdit> &edits);
    // None when `bytes` are not a journal of this version.
    static std::optional<QList<JournaledEdit>> decode(const QByteArray &bytes);

    // The edits an earlier run left; empty when there is no journal. An unreadable journal is
    // moved to `damagedFileName` and given as the failure. Later calls give nothing.
    QCoro::Task<Result<QList<JournaledEdit>, FileError>> readBack();
    // Makes `edits` the journal's content (an empty list removes the file).
    void keep(QList<JournaledEdit> edits);
    // Resolves when every kept state is on the disk.
    QCoro::Task<void> settled();
    // The failure of the latest write; none after a write that succeeded.
    std::optional<FileError> lastFailure() const;

private:
    struct State;
    static QCoro::Task<void> drain(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace talvor
