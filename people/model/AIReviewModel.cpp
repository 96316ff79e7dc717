/*
 * Runs one analysis of a project's notes and turns its result into a phase, with every finding
 * picked at first. Views read the phase and the picks and learn of changes through stateChanged;
 * toggles edit the picks, and applying writes them through the people model before calling the
 * close callback. One cancel token, shared with the analysis, ends the run on close or
 * destruction, and the run checks it after each wait before touching a member.
 */
#include "people/model/AIReviewModel.h"

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/model/ProjectChatModel.h"

#include <QPointer>

namespace talvor {

using namespace Qt::StringLiterals;

AIReviewModel::AIReviewModel(PeopleViewModel &people, PeopleProject project,
                             std::optional<QList<NotesSearchEntry>> entries, Services services,
                             std::function<void()> onClose, QObject *parent)
    : QObject(parent),
      m_people(people),
      m_project(std::move(project)),
      m_entries(std::move(entries)),
      m_services(std::move(services)),
      m_onClose(std::move(onClose))
{
}

AIReviewModel::~AIReviewModel()
{
    // The running analysis holds its own reference to the token, so the token outlives the model
    // and can still carry the cancellation.
    m_cancel->cancel();
}

QString AIReviewModel::applyTitle() const
{
    return localized(u"Применить выбранное", u"Apply selected") + u" ("_s + QString::number(pickedCount()) + u')';
}

QString AIReviewModel::noteTitlesLine() const
{
    const QStringList &titles = m_analysis.noteTitles;
    QString line = localized(u"По заметкам: ", u"From notes: ") + titles.mid(0, 3).join(u" · "_s);
    if (titles.size() > 3)
        line += u" …"_s;
    return line;
}

QString AIReviewModel::phaseText() const
{
    switch (m_phase) {
    case Phase::Loading:
        return localized(u"Gemma читает заметки встреч…", u"Gemma is reading meeting notes…");
    case Phase::Failed:
        return localized(u"Модель не ответила. Попробуй ещё раз.", u"The model didn't answer. Try again.");
    case Phase::NothingFound:
        return m_notesUsed != 0 ? localized(u"Изменений не найдено — карта актуальна.",
                                            u"No changes found — the map is up to date.")
                                : localized(u"В заметках нет упоминаний участников проекта.",
                                            u"No notes mention this project's members.");
    case Phase::Review:
        break;
    }
    return QString();
}

QString AIReviewModel::refusedWritesText(int count)
{
    return localizedFormat(u"Не удалось сохранить изменений: %ld", u"%ld changes couldn't be saved", {qint64(count)});
}

QCoro::Task<> AIReviewModel::runAnalysis()
{
    if (m_started)
        co_return;
    // Set before the first wait, so a second call during the run returns at once. It is never
    // cleared, so this model does not repeat a failed run.
    m_started = true;
    const QPointer<AIReviewModel> self(this);
    // This copy of the token stays readable after the model is destroyed, when m_cancel is gone.
    const CancelToken cancel = m_cancel;
    PeopleAI::Services ai = m_services.ai;
    ai.cancel = cancel;
    QList<StakeholderNote> allNotes;
    std::optional<QList<StakeholderNote>> chosen;
    QList<PersonNode> people = m_people.people();
    if (m_entries) {
        for (const NotesSearchEntry &entry : *m_entries)
            allNotes.append(stakeholderNote(entry));
        // Notes given to the sheet are both the whole pool and the chosen set; loaded notes leave
        // `chosen` empty, which lets the analysis pick.
        chosen = allNotes;
    } else if (m_services.loadNotes) {
        QCoro::Task<QList<NotesSearchEntry>> loading = m_services.loadNotes();
        const QList<NotesSearchEntry> entries = co_await loading;
        // The token is tested as well as the pointer because close() cancels without destroying
        // the model. Leaving here keeps the phase at Loading and emits nothing.
        if (!self || cancel->isCancelled())
            co_return;
        for (const NotesSearchEntry &entry : entries)
            allNotes.append(stakeholderNote(entry));
        // The people may have changed while the notes loaded, so the earlier copy is replaced.
        people = m_people.people();
    }
    QCoro::Task<std::optional<PeopleAI::Analysis>> analysing =
        PeopleAI::analyze(m_project, std::move(people), std::move(allNotes), std::move(chosen), std::move(ai));
    const std::optional<PeopleAI::Analysis> result = co_await analysing;
    if (!self || cancel->isCancelled())
        co_return;
    if (!result) {
        m_phase = Phase::Failed;
    } else if (result->statusChanges.isEmpty() && result->barriers.isEmpty()) {
        m_notesUsed = int(result->noteTitles.size());
        m_phase = Phase::NothingFound;
    } else {
        m_analysis = *result;
        for (const PeopleAI::StatusChange &change : m_analysis.statusChanges)
            m_pickedPeople.insert(change.personID);
        for (const PeopleAI::FoundBarrier &barrier : m_analysis.barriers)
            m_pickedBarriers.insert(barrier.id);
        m_phase = Phase::Review;
    }
    Q_EMIT stateChanged();
}

void AIReviewModel::toggleStatus(const QString &personID)
{
    // remove() reports whether the id was there, so one call both tests and unpicks; an absent id
    // is inserted.
    if (!m_pickedPeople.remove(personID))
        m_pickedPeople.insert(personID);
    Q_EMIT stateChanged();
}

void AIReviewModel::toggleBarrier(const QUuid &id)
{
    if (!m_pickedBarriers.remove(id))
        m_pickedBarriers.insert(id);
    Q_EMIT stateChanged();
}

void AIReviewModel::applySelected()
{
    if (m_phase != Phase::Review || !canApply())
        return;
    // With the flag up canApply() is false, so a call made from a stateChanged handler or during
    // the writes returns early.
    m_applying = true;
    Q_EMIT stateChanged();
    // The people model writes synchronously, so every pick is read at its turn.
    int refused = 0;
    // A refused write is only counted and the rest still run: five picks with two refusals store
    // three and report 2.
    for (const PeopleAI::StatusChange &change : std::as_const(m_analysis.statusChanges))
        if (m_pickedPeople.contains(change.personID) && !m_people.setStatus(change.personID, m_project.id, change.to))
            ++refused;
    for (const PeopleAI::FoundBarrier &found : std::as_const(m_analysis.barriers)) {
        if (!m_pickedBarriers.contains(found.id))
            continue;
        // The stored blocker gets a new id; found.id only ties the finding to its pick.
        const Barrier barrier{newUuidText(), found.text, std::nullopt, found.note, m_services.clock->now(), false};
        if (!m_people.addBarrier(m_project.id, barrier))
            ++refused;
    }
    m_applying = false;
    Q_EMIT stateChanged();
    if (refused > 0 && m_services.showError)
        m_services.showError(refusedWritesText(refused));
    if (m_onClose)
        m_onClose();
}

void AIReviewModel::close()
{
    m_cancel->cancel();
    if (m_onClose)
        m_onClose();
}

} // namespace talvor
