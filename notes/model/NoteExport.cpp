/*
 * Exports the open note as Markdown, in an order that matters: pending edits are flushed before
 * the title and body are read, so both are the saved ones. A failed flush, a cancelled choice and
 * a finished write all answer none; only a failed write gives a text.
 */
#include "notes/model/NoteExport.h"

#include "core/LocalizedText.h"
#include "notes/model/NotesViewModel.h"
#include "notes/records/NoteFormatting.h"
#include "text/CaptureText.h"

#include <QSaveFile>

#include <algorithm>

namespace talvor::NoteExport {

namespace {

QString fallbackName()
{
    return localized(u"Заметка Talvor", u"Talvor note");
}

} // namespace

QString fileName(const QString &title)
{
    // A hundred characters as the reader counts them, so that no emoji or accent is cut in half.
    QString name = leadingCharacters(title, 100);
    for (QChar &c : name) {
        if (c == u'/' || c.category() == QChar::Other_Control || c == QChar(0))
            c = u'-';
    }
    // The replacement has already run, so a title of one line feed gives "-.md", while "   " and
    // ".." get the fallback name.
    if (name.trimmed().isEmpty() || std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        name = fallbackName();
    return name + QStringLiteral(".md");
}

QString openNoteTitle(const NotesViewModel &model)
{
    for (const NoteItem &item : model.notes()) {
        if (item.id == model.selectedNoteID())
            return item.name;
    }
    return fallbackName();
}

QCoro::Task<std::optional<QString>> exportMarkdown(NotesViewModel &model, PathChooser choosePath)
{
    QCoro::Task<bool> flushing = model.flushAllPendingEdits();
    if (!co_await flushing)
        co_return std::nullopt;
    const QString markdown = noteMarkdownFromHTML(model.body());
    const QString path = choosePath(fileName(openNoteTitle(model)));
    if (path.isEmpty())
        co_return std::nullopt;
    QSaveFile file(path);
    // `commit` puts the finished file in place; a failure before it leaves an existing file at
    // that path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(markdown.toUtf8()) < 0 || !file.commit())
        co_return file.errorString();
    co_return std::nullopt;
}

} // namespace talvor::NoteExport
