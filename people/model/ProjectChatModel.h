#pragma once

#include "notes/records/NotesSearchIndex.h"
#include "people/graph/PeopleAI.h"
#include "people/model/ChatHistory.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace talvor {

class PeopleViewModel;

// The state and rules of the chat about one people project: the mode (the whole map, or one
// note with the map still in context), the messages, the draft, the note picker, and the
// answer being streamed in. Only whole questions and answers go to the model, trimmed to fit
// its context; emptying the chat or closing it stops the running answer. Nothing is stored.
// Main thread only.
class ProjectChatModel : public QObject {
    Q_OBJECT

public:
    enum class Mode { Project, Note };

    struct Services {
        // Every note of the notes search index.
        std::function<QCoro::Task<QList<NotesSearchEntry>>()> loadNotes;
        // Marks the local model as required (the window then offers its download).
        std::function<void()> requireModel;
        // Bytes of physical memory, for the missing-model notice.
        quint64 physicalMemory = 0;
        PeopleAI::Services ai;
    };

    static constexpr int answerTokens = 700;
    // The model's context and what the history may take of it beside the prompt and answer.
    static constexpr int contextTokens = 8192;
    static constexpr int shownMatches = 6;

    // `people` outlives the model.
    ProjectChatModel(PeopleViewModel &people, PeopleProject project, Services services, QObject *parent = nullptr);
    ~ProjectChatModel() override;

    // The project as the people model holds it now, else the copy the chat was made with.
    PeopleProject liveProject() const;

    Mode mode() const { return m_mode; }
    const QList<ChatMessage> &messages() const { return m_messages; }
    const QString &draftText() const { return m_draftText; }
    bool isAnswering() const { return m_answering; }
    const QList<NotesSearchEntry> &noteEntries() const { return m_noteEntries; }
    const QString &noteQuery() const { return m_noteQuery; }
    const std::optional<NotesSearchEntry> &selectedNote() const { return m_selectedNote; }
    bool showsStatusPreview() const { return m_showsStatusPreview; }

    // Titles containing the query without case; the picker shows the first six, and only
    // while the query is not blank.
    QList<NotesSearchEntry> matchingNotes() const;
    bool showsMatches() const;
    bool canSend() const;
    // The hint of an empty chat, the quick prompts of the mode, and whether they can be used.
    QString emptyHint() const;
    QStringList quickPrompts() const;
    bool quickPromptsEnabled() const { return m_mode == Mode::Project || m_selectedNote.has_value(); }
    // The thinking row: while answering and nothing of the answer is shown yet.
    bool showsThinking() const;

    // Loads the note list once.
    QCoro::Task<> loadNotes();
    // Another mode empties the chat.
    void setMode(Mode mode);
    void setDraftText(const QString &text);
    void setNoteQuery(const QString &query);
    void selectNote(const NotesSearchEntry &entry);
    void clearSelectedNote();
    void setShowsStatusPreview(bool shown);
    // Sends a question; see the class comment.
    void send(const QString &text);
    // The sheet goes: the running answer stops.
    void close();

    static QString missingModelNotice(quint64 physicalMemory);
    static QString noAnswerText();

Q_SIGNALS:
    void messagesChanged();
    void stateChanged();

private:
    QCoro::Task<> answer(QUuid placeholder, QString system, QList<ChatTurn> turns, CancelToken cancel);
    // Empties the chat and stops the answer being written.
    void emptyChat();
    void stopAnswer();
    ChatMessage *message(const QUuid &id);

    PeopleViewModel &m_people;
    PeopleProject m_project;
    Services m_services;
    Mode m_mode = Mode::Project;
    QList<ChatMessage> m_messages;
    QString m_draftText;
    bool m_answering = false;
    CancelToken m_answerCancel;
    bool m_notesLoaded = false;
    QList<NotesSearchEntry> m_noteEntries;
    QString m_noteQuery;
    std::optional<NotesSearchEntry> m_selectedNote;
    bool m_showsStatusPreview = false;
};

// The note as the people analysis reads it.
StakeholderNote stakeholderNote(const NotesSearchEntry &entry);

} // namespace talvor
