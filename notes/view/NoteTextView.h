#pragma once

#include "notes/records/NoteFormatting.h"

#include <QTextEdit>

#include <optional>

namespace talvor {

// The rich-text editor of a note: shows a body's styled text and hands back the whole body as
// HTML after each edit of the user, never after its own loading. Pasted styled text keeps
// only what a note holds; the formatting commands act on the selection, or on the typing
// style without one.
class NoteTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit NoteTextView(QWidget *parent = nullptr);

    // Loads `html` unless this note's view already shows it (it is what the view produced or
    // loaded last), so that a save coming back leaves the caret and selection alone.
    void showBody(const QString &noteID, const QString &html);
    // The styled runs the document holds now.
    QList<NoteTextRun> runs() const;

    void toggleBold();
    void toggleItalic();
    // Adds or toggles the checklist marker of the selection's first line.
    void toggleChecklist();

Q_SIGNALS:
    // The body after an edit of the user.
    void bodyEdited(const QString &html);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void takeChange();
    void toggle(bool bold);

    std::optional<QString> m_loadedNoteID;
    std::optional<QString> m_loadedHTML;
    bool m_suppressChange = false;
};

} // namespace talvor
