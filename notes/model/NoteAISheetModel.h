#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// The analysis of one note as the sheet uses it: its summary, its found tasks, the tasks
// already sent on and whether a summary or a task search runs. The program adapts its note
// analysis to it; the analysis outlives the sheet.
class NoteAISheetAnalysis : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<QString> summary() const = 0;
    virtual QStringList tasks() const = 0;
    virtual QSet<QString> addedTasks() const = 0;
    virtual bool summarizing() const = 0;
    virtual bool findingTasks() const = 0;
    // Start unless one of their kind runs; return at once.
    virtual void startSummary() = 0;
    virtual void startFindingTasks() = 0;
    virtual void markTaskAdded(const QString &task) = 0;

Q_SIGNALS:
    // Any value above changed.
    void changed();
};

// What the note AI sheet reaches outside the notes: the label of the engine that will run for
// a text, and the two ways a found task leaves the note. A send answers true when it made the
// reminder or the event; its failure is reported by the model that failed.
struct NoteAISheetServices {
    std::function<QString(const QString &text)> engineLabel;
    std::function<QCoro::Task<bool>(QString task)> sendToReminders;
    std::function<QCoro::Task<bool>(QString task)> sendToCalendar;
};

// The state of the note AI sheet over the analysis of one note: the text gate, the engine
// label, the two analysis commands and the sending of found tasks. The analysis and the sends
// outlive the sheet: a send under way finishes and marks its task after the sheet closed. A
// task whose send is under way is not sent a second time (a double click makes one item).
class NoteAISheetModel : public QObject {
    Q_OBJECT

public:
    enum class Destination { Reminders, Calendar };

    // Fewer user-perceived characters than this, after trimming, are too little to analyse.
    static constexpr int minimumCharacters = 10;

    // `text` is the note's plain text; `analysis` is the analysis of that text.
    NoteAISheetModel(QString title, QString text, NoteAISheetAnalysis *analysis, NoteAISheetServices services,
                     QObject *parent = nullptr);

    // The note's name, or "Note" when it has none.
    QString heading() const;
    const QString &text() const { return m_text; }
    // Characters of the text without the surrounding white space and line breaks.
    static int trimmedCharacterCount(const QString &text);
    bool tooLittleText() const;
    // None while the text is empty.
    std::optional<QString> engineLabel() const;

    bool canSummarize() const;
    bool canFindTasks() const;
    bool summarizing() const;
    bool findingTasks() const;
    std::optional<QString> summary() const;
    QStringList tasks() const;
    bool isSent(const QString &task) const;
    bool isSending(const QString &task) const;

    void summarize();
    void findTasks();
    // Starts a send of the task unless one of it is under way; returns at once.
    void send(const QString &task, Destination destination);
    // Sends every listed task not yet sent, each on its own.
    void sendAll(Destination destination);

Q_SIGNALS:
    // Any value above changed.
    void changed();

private:
    // Shared with the sends under way, which outlive the sheet.
    struct Sending {
        QSet<QString> tasks;
    };
    static QCoro::Task<> runSend(QString task, QPointer<NoteAISheetAnalysis> analysis,
                                 std::function<QCoro::Task<bool>(QString)> sender, std::shared_ptr<Sending> sending,
                                 QPointer<NoteAISheetModel> sheet);

    QString m_title;
    QString m_text;
    QPointer<NoteAISheetAnalysis> m_analysis;
    NoteAISheetServices m_services;
    std::shared_ptr<Sending> m_sending = std::make_shared<Sending>();
};

} // namespace talvor
