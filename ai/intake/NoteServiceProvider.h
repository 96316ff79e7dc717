#pragma once

#include "ai/analysis/NoteAnalysis.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// What the intake asks of the program: the models and queue for tagging and summaries, the
// notes library and the transient message.
struct IntakeServices {
    AnalysisServices analysis;
    // Creates a note with this body in the current or default folder; whether it was created.
    std::function<QCoro::Task<bool>(QString bodyHTML)> createNote;
    // Shows a transient message; true for an error.
    std::function<void(const QString &text, bool error)> showToast;
};

// The title a model gives a note, and its one-word category.
struct NoteTag {
    QString title;
    std::optional<QString> category;
    friend bool operator==(const NoteTag &, const NoteTag &) = default;
};

// Turns text handed over by another program into a note: tagged with a short title and a
// category by the effective language model (the first line of the text without one), saved
// whole, optionally after a summary. Main thread.
class NoteServiceProvider : public QObject {
    Q_OBJECT

public:
    explicit NoteServiceProvider(IntakeServices services, QObject *parent = nullptr);

    // Starts saving the text as a note unless it is blank; returns at once.
    void takeText(const QString &text, bool summarize);
    QCoro::Task<> saveNote(QString text, bool summarize);
    QCoro::Task<NoteTag> titleAndCategory(QString trimmed);

    // The tag a model's reply gives; the fallback title of `text` when its title is empty.
    static NoteTag tagFromReply(const QString &reply, const QString &text);
    // The first six words of the first non-empty line, or "Note".
    static QString fallbackTitle(const QString &text);
    // The note body: the title in bold, the category as a hash tag, an empty line, then every
    // line of the body; all escaped.
    static QString noteHTML(const QString &title, const std::optional<QString> &category, const QString &body);

Q_SIGNALS:
    // A note was saved (or could not be); for tests and the D-Bus front.
    void noteSaved(const QString &title, bool created);

private:
    IntakeServices m_services;
};

} // namespace talvor
