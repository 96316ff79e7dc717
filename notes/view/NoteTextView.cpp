/*
 * Edits a note body as a Qt document and exchanges it with the rest of the program as HTML.
 * showBody parses HTML into runs and inserts them; runs reads the document back, and takeChange
 * emits the result through bodyEdited. Two pieces of state tie these together: m_suppressChange
 * mutes textChanged during a load or a paste, and m_loadedNoteID with m_loadedHTML records what
 * the view holds, so that showBody can skip an edit coming back. Styling a selection, toggling a
 * checklist line, continuing a list and pasting each use one edit block, which makes one undo
 * step.
 */
#include "notes/view/NoteTextView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace talvor {
namespace {

constexpr int bodyPixelSize = 14;

QTextCharFormat formatOf(const NoteTextRun &run, const QPalette &palette)
{
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    // A link is underlined for display only; runs() leaves that underline out again when it reads
    // a link.
    format.setFontUnderline(run.underline || run.link.has_value());
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(run.link->toString(QUrl::FullyEncoded));
        format.setForeground(palette.color(QPalette::Link));
    }
    return format;
}

} // namespace

NoteTextView::NoteTextView(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("notes.editor.text"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    QFont font = this->font();
    font.setPixelSize(bodyPixelSize);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(8);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QTextEdit::textChanged, this, &NoteTextView::takeChange);
}

void NoteTextView::showBody(const QString &noteID, const QString &html)
{
    // Rebuilding the document would lose the caret and the selection, so a body already shown must
    // stop here.
    if (m_loadedNoteID == noteID && m_loadedHTML == html)
        return;
    m_loadedNoteID = noteID;
    m_loadedHTML = html;
    m_suppressChange = true;
    document()->clear();
    QTextCursor cursor(document());
    for (const NoteTextRun &run : noteRunsFromHTML(html))
        cursor.insertText(run.text, formatOf(run, palette()));
    // Keeps text typed next from inheriting the last run's bold or link.
    setCurrentCharFormat(QTextCharFormat());
    m_suppressChange = false;
}

QList<NoteTextRun> NoteTextView::runs() const
{
    QList<NoteTextRun> runs;
    auto append = [&runs](NoteTextRun run) {
        if (run.text.isEmpty())
            return;
        if (!runs.isEmpty() && runs.last().sameStyle(run))
            runs.last().text += run.text;
        else
            runs.append(std::move(run));
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The break goes before each block but the first, so the blocks "a", "" and "b" give
        // "a\n\nb", with no break at the end.
        if (block != document()->begin()) {
            NoteTextRun lineBreak;
            lineBreak.text = QStringLiteral("\n");
            append(std::move(lineBreak));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            NoteTextRun run;
            run.text = fragment.text();
            run.bold = format.fontWeight() >= QFont::Bold;
            run.italic = format.fontItalic();
            // The link must be settled before the underline, which reads it. An anchor that
            // safeNoteLink turns down loses its link but keeps its text and underline.
            run.link = format.isAnchor() ? safeNoteLink(format.anchorHref()) : std::nullopt;
            run.underline = format.fontUnderline() && !run.link;
            append(std::move(run));
        }
    }
    return runs;
}

void NoteTextView::takeChange()
{
    if (m_suppressChange)
        return;
    const QString html = noteHTMLFromRuns(runs());
    // Stored before the signal, so that a receiver that ends up calling showBody with this HTML
    // finds it already loaded.
    m_loadedHTML = html;
    Q_EMIT bodyEdited(html);
}

void NoteTextView::toggle(bool bold)
{
    QTextCursor cursor = textCursor();
    auto toggled = [bold](QTextCharFormat format) {
        if (bold)
            format.setFontWeight(format.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        else
            format.setFontItalic(!format.fontItalic());
        return format;
    };
    if (!cursor.hasSelection()) {
        setCurrentCharFormat(toggled(currentCharFormat()));
        return;
    }
    // Each piece of the selection changes on its own: "plain BOLD" becomes "PLAIN bold".
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (int position = start; position < end;) {
        QTextCursor piece(document());
        piece.setPosition(position);
        // charFormat describes the character before the cursor, so the cursor steps over the one
        // to be examined.
        piece.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextCharFormat format = piece.charFormat();
        int next = position + 1;
        // Extends the piece while the format stays the same. With "ab" plain and "CD" bold
        // selected, positions 0 to 4, the first piece is 0 to 2 and turns bold, the second is 2 to
        // 4 and turns normal.
        while (next < end) {
            QTextCursor probe(document());
            probe.setPosition(next);
            probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            if (probe.charFormat() != format)
                break;
            ++next;
        }
        piece.setPosition(position);
        piece.setPosition(next, QTextCursor::KeepAnchor);
        piece.setCharFormat(toggled(format));
        position = next;
    }
    cursor.endEditBlock();
}

void NoteTextView::toggleBold()
{
    toggle(true);
}

void NoteTextView::toggleItalic()
{
    toggle(false);
}

void NoteTextView::toggleChecklist()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    cursor.movePosition(QTextCursor::StartOfBlock);
    const QString line = cursor.block().text();
    const QString toggled = toggledChecklistLine(line);
    cursor.beginEditBlock();
    // An equal length is taken to mean that an existing marker changed state, so the first two
    // characters are replaced; otherwise an open marker goes in front. Touching the marker alone
    // keeps the formatting of the rest of the line.
    if (toggled.size() == line.size()) {
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 2);
        cursor.insertText(toggled.left(2), QTextCharFormat());
    } else {
        cursor.insertText(noteOpenCheckMarker.toString(), QTextCharFormat());
    }
    cursor.endEditBlock();
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    // Return in a checklist item or a bullet starts the next one; in an empty one it ends the list.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QTextCursor cursor = textCursor();
    // No value leaves the key to QTextEdit. An empty string clears the current line without adding
    // another, and other text is the marker that the new line starts with.
    const std::optional<QString> marker =
        isReturn && !(event->modifiers() & Qt::ShiftModifier) && !cursor.hasSelection()
        ? continuedListMarker(cursor.block().text())
        : std::nullopt;
    if (!marker) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    cursor.beginEditBlock();
    if (marker->isEmpty()) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.insertBlock();
        cursor.insertText(*marker, QTextCharFormat());
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    event->accept();
}

bool NoteTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasHtml() || source->hasText();
}

void NoteTextView::insertFromMimeData(const QMimeData *source)
{
    // Styled text keeps what a note can hold (bold, italic, underline, safe links, lines);
    // the rest of its markup is dropped by the same reader that loads a body.
    const QList<NoteTextRun> styled = source->hasHtml() ? noteRunsFromHTML(source->html()) : QList<NoteTextRun>();
    if (styled.isEmpty() && !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    // The change signal comes when the edit block ends, so the flag is cleared after that and
    // takeChange is called by hand: one bodyEdited for each paste, however many runs it has.
    m_suppressChange = true;
    cursor.beginEditBlock();
    // HTML that yields no runs falls back to the plain text of the same source.
    if (styled.isEmpty()) {
        cursor.insertText(source->text(), QTextCharFormat());
    } else {
        for (const NoteTextRun &run : styled)
            cursor.insertText(run.text, formatOf(run, palette()));
    }
    cursor.endEditBlock();
    m_suppressChange = false;
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
    takeChange();
}

} // namespace talvor
