/*
 * Runs a chat about one project, streaming the local model's answer into the message list. send()
 * checks the question, builds the prompt and the history, appends an empty placeholder and starts
 * answer(), which finds that placeholder by id and fills it. An answer in progress holds its own
 * cancel token, shared with m_answerCancel. Changing the mode or the note goes through
 * emptyChat(), which cancels that token, so late text can't reach the new chat.
 */
#include "people/model/ProjectChatModel.h"

#include "ai/models/ModelSizeText.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "people/graph/PeopleViewModel.h"

#include <QPointer>

#include <tuple>

namespace talvor {

using namespace Qt::StringLiterals;

namespace {

// Room kept for the chat template's own tokens around the turns.
constexpr int templateTokens = 128;

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

StakeholderNote stakeholderNote(const NotesSearchEntry &entry)
{
    return StakeholderNote{entry.title, entry.plaintext, entry.modStamp};
}

ProjectChatModel::ProjectChatModel(PeopleViewModel &people, PeopleProject project, Services services, QObject *parent)
    : QObject(parent), m_people(people), m_project(std::move(project)), m_services(std::move(services))
{
}

ProjectChatModel::~ProjectChatModel()
{
    // The coroutine may outlive this object; cancelling tells it that its answer is no longer
    // wanted.
    stopAnswer();
}

PeopleProject ProjectChatModel::liveProject() const
{
    // Returned by value, unlike a reference into the model's list, so the caller may keep it while
    // the projects change.
    const PeopleProject *live = findByID(m_people.projects(), m_project.id);
    return live ? *live : m_project;
}

QList<NotesSearchEntry> ProjectChatModel::matchingNotes() const
{
    // The query is used untrimmed, and an empty one matches every title; showsMatches() is what
    // tells the picker to stay hidden then.
    const QString query = m_noteQuery.toLower();
    QList<NotesSearchEntry> matches;
    for (const NotesSearchEntry &entry : m_noteEntries)
        if (entry.title.toLower().contains(query))
            matches.append(entry);
    return matches;
}

bool ProjectChatModel::showsMatches() const
{
    return !trimmedOfSpacesAndTabs(m_noteQuery).isEmpty();
}

bool ProjectChatModel::canSend() const
{
    // The availability of the local model is not part of this: send() answers a missing model with
    // a notice in the chat.
    return !m_answering && !isBlank(m_draftText) && (m_mode == Mode::Project || m_selectedNote);
}

QString ProjectChatModel::emptyHint() const
{
    if (m_mode == Mode::Note)
        return localized(u"Выбери заметку выше и спроси по ней — или нажми быстрый разбор.",
                         u"Pick a note above and ask about it — or run the quick analysis.");
    return localized(u"Спроси про проект — карта (участники, статусы, связи, стопоры) уже в контексте.",
                     u"Ask about the project — the map (members, statuses, links, blockers) is in context.");
}

QStringList ProjectChatModel::quickPrompts() const
{
    if (m_mode == Mode::Note)
        return {localized(u"Оцени отношение участников к проекту по заметке", u"Assess members' attitude from the note"),
                localized(u"Какие стопоры и риски видны в заметке?", u"What blockers and risks does the note show?"),
                localized(u"Кратко: о чём договорились?", u"Briefly: what was agreed?")};
    return {localized(u"Кто за, кто против?", u"Who's for, who's against?"),
            localized(u"С кем стоит наладить отношения?", u"Whom should I build rapport with?"),
            localized(u"Что блокирует проект?", u"What's blocking the project?"),
            localized(u"Общая сводка по проекту", u"Overall project digest")};
}

bool ProjectChatModel::showsThinking() const
{
    // The placeholder is the last message while an answer runs, so its empty text means that
    // nothing has arrived; the first non-empty partial ends the thinking row.
    return m_answering && (m_messages.isEmpty() || m_messages.constLast().text.isEmpty());
}

QCoro::Task<> ProjectChatModel::loadNotes()
{
    if (m_notesLoaded || !m_services.loadNotes)
        co_return;
    // Set before the wait, so a second call during the load returns at once instead of starting
    // another.
    m_notesLoaded = true;
    const QPointer<ProjectChatModel> self(this);
    QCoro::Task<QList<NotesSearchEntry>> loading = m_services.loadNotes();
    QList<NotesSearchEntry> entries = co_await loading;
    if (!self)
        co_return;
    // The entries are stored only after the check for a living model, since the sheet may close
    // during the load.
    m_noteEntries = std::move(entries);
    Q_EMIT stateChanged();
}

void ProjectChatModel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    // The chosen note survives the change of mode; only the chat is emptied, because its answers
    // were given with another context.
    m_mode = mode;
    emptyChat();
    Q_EMIT stateChanged();
}

void ProjectChatModel::setDraftText(const QString &text)
{
    if (text == m_draftText)
        return;
    m_draftText = text;
    Q_EMIT stateChanged();
}

void ProjectChatModel::setNoteQuery(const QString &query)
{
    if (query == m_noteQuery)
        return;
    m_noteQuery = query;
    Q_EMIT stateChanged();
}

void ProjectChatModel::selectNote(const NotesSearchEntry &entry)
{
    // Clearing the query also hides the matches. Choosing the same note again still starts an
    // empty chat.
    m_selectedNote = entry;
    m_noteQuery.clear();
    emptyChat();
    Q_EMIT stateChanged();
}

void ProjectChatModel::clearSelectedNote()
{
    m_selectedNote.reset();
    emptyChat();
    Q_EMIT stateChanged();
}

void ProjectChatModel::setShowsStatusPreview(bool shown)
{
    // Opening needs a chosen note; closing is accepted without one.
    if (shown && !m_selectedNote)
        return;
    if (shown == m_showsStatusPreview)
        return;
    m_showsStatusPreview = shown;
    Q_EMIT stateChanged();
}

QString ProjectChatModel::missingModelNotice(quint64 physicalMemory)
{
    // A shift by 34 bits divides by 17179869184, which is 16 GiB. One byte less gives 0 and the
    // notice about memory; exactly that much gives 1 and the notice about the download. The
    // default of 0 bytes counts as too little.
    if ((physicalMemory >> 34) == 0)
        return localized(u"Свободному чату нужна локальная модель, а ей — компьютер с 16 ГБ памяти. Всё остальное в "
                         u"Talvor работает: карточки людей, связи, поиск, диктовка дел и разбор их офлайн-эвристикой.",
                         u"Free-form chat needs the local model, and that model needs a computer with 16 GB of memory. "
                         u"Everything else in Talvor works: people cards, links, search, task dictation, and offline "
                         u"heuristic parsing.");
    return localizedFormat(u"Свободный чат отвечает локальной моделью Gemma — её ещё нет на этом компьютере: %@, "
                           u"скачивается один раз в Настройках → «Модели ИИ». Пока без неё работают карточки людей, "
                           u"связи, поиск и диктовка дел.",
                           u"Free-form chat is answered by the local Gemma model, which is not on this computer yet: "
                           u"%@, downloaded once in Settings → AI Models. Meanwhile people cards, links, search, and "
                           u"task dictation all work.",
                           {modelDownloadSizeText(ModelID::GemmaModel)});
}

QString ProjectChatModel::noAnswerText()
{
    return localized(u"Модель не ответила — попробуй ещё раз.", u"The model didn't answer — try again.");
}

void ProjectChatModel::send(const QString &text)
{
    // Quick prompts may come here without passing canSend(), so the conditions are checked again
    // on the text itself.
    const QString question = text.trimmed();
    if (question.isEmpty() || m_answering || (m_mode == Mode::Note && !m_selectedNote))
        return;
    LocalModel *const model = m_services.ai.model;
    // The draft isn't cleared on this path and the question isn't added to the chat, so the user
    // can send it again once the model is there.
    if (!model || !model->isAvailable()) {
        if (m_services.requireModel)
            m_services.requireModel();
        m_messages.append(ChatMessage{QUuid::createUuid(), ChatMessage::Kind::Notice,
                                      missingModelNotice(m_services.physicalMemory)});
        Q_EMIT messagesChanged();
        return;
    }
    m_draftText.clear();
    m_messages.append(ChatMessage{QUuid::createUuid(), ChatMessage::Kind::Question, question});
    m_answering = true;
    // A note chosen earlier is left out in Project mode, even though m_selectedNote still holds
    // it.
    const std::optional<StakeholderNote> note =
        m_mode == Mode::Note && m_selectedNote ? std::optional(stakeholderNote(*m_selectedNote)) : std::nullopt;
    QString system = PeopleAI::chatSystemPrompt(liveProject(), m_people.people(), note);
    // What remains for the history: 8192 - 700 - 128 = 7364 tokens, less the estimate for the
    // system prompt. A prompt estimated at 1364 tokens leaves 6000. A large map can therefore push
    // older turns out.
    const int budget = contextTokens - answerTokens - templateTokens - ChatHistory::estimatedTokens(system);
    // Taken after the question is appended and before the placeholder is, so the history ends with
    // the question and not with an empty answer.
    QList<ChatTurn> turns = ChatHistory::turns(m_messages, budget);
    const ChatMessage placeholder{QUuid::createUuid(), ChatMessage::Kind::PartialAnswer, QString()};
    m_messages.append(placeholder);
    // A new token for every answer: cancelling an old one must not touch its successor. It has to
    // exist before answer() is called, which runs at once up to its first suspension.
    m_answerCancel = std::make_shared<CancelFlag>();
    Q_EMIT messagesChanged();
    Q_EMIT stateChanged();
    // The task is dropped on purpose; a QCoro coroutine runs on without its task object. Its
    // arguments are therefore taken by value.
    std::ignore = answer(placeholder.id, std::move(system), std::move(turns), m_answerCancel);
}

QCoro::Task<> ProjectChatModel::answer(QUuid placeholder, QString system, QList<ChatTurn> turns, CancelToken cancel)
{
    const QPointer<ProjectChatModel> self(this);
    PeopleAI::Services ai = m_services.ai;
    ai.cancel = cancel;
    // The callback holds a guarded pointer and the token, as it can be called after the chat was
    // closed or emptied. The message is looked up by id each time because the list may have
    // changed, and each partial replaces the text shown before.
    PartialAnswer onPartial = [self, placeholder, cancel](const QString &partial) {
        if (!self || cancel->isCancelled())
            return;
        if (ChatMessage *shown = self->message(placeholder)) {
            shown->text = partial;
            Q_EMIT self->messagesChanged();
        }
    };
    QCoro::Task<std::optional<QString>> asking =
        PeopleAI::ask(std::move(system), std::move(turns), answerTokens, std::move(onPartial), std::move(ai));
    const std::optional<QString> text = co_await asking;
    // A stopped answer belongs to a chat that was emptied or closed: it writes nothing.
    if (!self || cancel->isCancelled())
        co_return;
    // Three endings: a full text becomes an Answer; without one, text already streamed stays a
    // PartialAnswer marked with " …"; with nothing streamed, the placeholder turns into a Notice.
    if (ChatMessage *shown = self->message(placeholder)) {
        if (text) {
            shown->kind = ChatMessage::Kind::Answer;
            shown->text = *text;
        } else if (!shown->text.isEmpty()) {
            shown->text += u" …"_s;
        } else {
            shown->kind = ChatMessage::Kind::Notice;
            shown->text = noAnswerText();
        }
    }
    // Reached only by an answer that was not cancelled. A cancelled one must not get here, since
    // by then these fields may belong to the next question.
    self->m_answering = false;
    self->m_answerCancel.reset();
    Q_EMIT self->messagesChanged();
    Q_EMIT self->stateChanged();
}

void ProjectChatModel::close()
{
    stopAnswer();
}

void ProjectChatModel::emptyChat()
{
    // Comes before the early return, so the answering state is reset even when there are no
    // messages. Callers emit stateChanged() themselves.
    stopAnswer();
    if (m_messages.isEmpty())
        return;
    m_messages.clear();
    Q_EMIT messagesChanged();
}

void ProjectChatModel::stopAnswer()
{
    // Cancel first, then let go: the coroutine keeps its own share of the token and sees the
    // cancellation there. m_answering falls at once, so a new question needn't wait for the old
    // answer to unwind. No signal is emitted here.
    if (m_answerCancel)
        m_answerCancel->cancel();
    m_answerCancel.reset();
    m_answering = false;
}

ChatMessage *ProjectChatModel::message(const QUuid &id)
{
    // The pointer leads into m_messages and holds only until the list is changed; don't keep it
    // across a wait.
    for (ChatMessage &message : m_messages)
        if (message.id == id)
            return &message;
    return nullptr;
}

} // namespace talvor
