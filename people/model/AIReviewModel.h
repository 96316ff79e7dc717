#pragma once

#include "notes/records/NotesSearchIndex.h"
#include "people/graph/PeopleAI.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace talvor {

class PeopleViewModel;

// The state of the update-from-notes sheet of one project: the analysis it starts itself, the
// phase it shows, the findings picked (all at first), and the writing of the picked ones. A
// sheet closed while the model reads stops the analysis, and nothing is recorded for it; the
// writes refused by the graph are counted and told. Main thread only.
class AIReviewModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { Loading, Failed, NothingFound, Review };

    struct Services {
        // Every note of the notes search index; asked only without notes of the sheet's own.
        std::function<QCoro::Task<QList<NotesSearchEntry>>()> loadNotes;
        PeopleAI::Services ai;
        // Shows an error line (a toast).
        std::function<void(const QString &message)> showError;
        // Stamps the new blockers.
        const Clock *clock = &Clock::system();
    };

    // `people` outlives the model. `entries`: the notes to read; none lets the analysis pick
    // among all notes.
    AIReviewModel(PeopleViewModel &people, PeopleProject project, std::optional<QList<NotesSearchEntry>> entries,
                  Services services, std::function<void()> onClose, QObject *parent = nullptr);
    ~AIReviewModel() override;

    Phase phase() const { return m_phase; }
    int notesUsed() const { return m_notesUsed; }
    const PeopleAI::Analysis &analysis() const { return m_analysis; }
    bool isApplying() const { return m_applying; }
    bool isStatusPicked(const QString &personID) const { return m_pickedPeople.contains(personID); }
    bool isBarrierPicked(const QUuid &id) const { return m_pickedBarriers.contains(id); }
    int pickedCount() const { return int(m_pickedPeople.size() + m_pickedBarriers.size()); }
    bool canApply() const { return !m_applying && pickedCount() > 0; }
    // "Apply selected (n)".
    QString applyTitle() const;
    // "From notes: " and the first three titles.
    QString noteTitlesLine() const;
    // The text of a phase without findings.
    QString phaseText() const;

    // Runs the analysis once.
    QCoro::Task<> runAnalysis();
    void toggleStatus(const QString &personID);
    void toggleBarrier(const QUuid &id);
    // Writes the picked findings in order (stances, then blockers), then closes.
    void applySelected();
    // The close button or Cancel: the analysis stops; writes already started go on.
    void close();

    // The message for refused writes.
    static QString refusedWritesText(int count);

Q_SIGNALS:
    void stateChanged();

private:
    PeopleViewModel &m_people;
    PeopleProject m_project;
    std::optional<QList<NotesSearchEntry>> m_entries;
    Services m_services;
    std::function<void()> m_onClose;
    CancelToken m_cancel = std::make_shared<CancelFlag>();
    bool m_started = false;
    Phase m_phase = Phase::Loading;
    int m_notesUsed = 0;
    PeopleAI::Analysis m_analysis;
    QSet<QString> m_pickedPeople;
    QSet<QUuid> m_pickedBarriers;
    bool m_applying = false;
};

} // namespace talvor
