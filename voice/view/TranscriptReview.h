#pragma once

#include "voice/view/TranscriptionPanelRules.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class MeetingTranscriber;
class ShellLabel;
class TranscriptTaskSends;

// The finished transcript in the panel: the summary, who is who (a name field per speaker
// label with contact suggestions), the tasks from the meeting with their reminder buttons,
// and one row per segment. Each part is rebuilt only when what it shows changed, so a name
// being typed keeps its field.
class TranscriptReview : public QWidget {
    Q_OBJECT

public:
    TranscriptReview(MeetingTranscriber &transcriber, TranscriptTaskSends &sends,
                     TranscriptionPanelRules::ContactSearch search, std::function<void()> loadContacts,
                     QWidget *parent = nullptr);

    void refresh();

private:
    void refreshSummary();
    void refreshSpeakers();
    void refreshSuggestions(const QString &label);
    void refreshTasks();
    void refreshRows();

    MeetingTranscriber &m_transcriber;
    TranscriptTaskSends &m_sends;
    TranscriptionPanelRules::ContactSearch m_search;
    std::function<void()> m_loadContacts;
    bool m_contactsAsked = false;

    QWidget *m_summaryBox;
    ShellLabel *m_summaryText;
    QWidget *m_speakersBox;
    QVBoxLayout *m_speakersColumn;
    QStringList m_shownLabels;
    QHash<QString, QPointer<QLineEdit>> m_nameFields;
    QHash<QString, QPointer<QWidget>> m_suggestionBoxes;
    QHash<QString, QString> m_suggestedFor;
    QWidget *m_tasksBox;
    QVBoxLayout *m_tasksColumn;
    QWidget *m_rows;
    QVBoxLayout *m_rowsColumn;
    quint64 m_rowsKey = 0;
    bool m_rowsBuilt = false;
};

// The review's footer: Summary and Find tasks, the number of speakers and Record again, the
// saved-to-note line and Open note.
class TranscriptReviewFooter : public QWidget {
    Q_OBJECT

public:
    // `openNote` runs Open note's steps after the transcriber opened the note.
    TranscriptReviewFooter(MeetingTranscriber &transcriber, QString eventTitle, std::function<void()> openNote,
                           QWidget *parent = nullptr);

    void refresh();

private:
    MeetingTranscriber &m_transcriber;
    QString m_eventTitle;
    std::function<void()> m_openNote;
    QPushButton *m_summary;
    QPushButton *m_findTasks;
    QComboBox *m_speakers;
    QWidget *m_saved;
    QPushButton *m_open;
};

// The number-of-speakers menu, 0 meaning automatic.
QComboBox *speakerCountMenu(QWidget *parent);
void showSpeakerCount(QComboBox *menu, std::optional<qint64> count);

} // namespace talvor
