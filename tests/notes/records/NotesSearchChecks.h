#pragma once

#include "core/async/BlockingWait.h"
#include "notes/records/NoteHtml.h"
#include "notes/records/NotesSearchIndex.h"

#include <QStringList>

namespace talvor::test {

// The ids of the notes a search of `index` finds for `query`, best first.
inline QStringList hitIDs(NotesSearchIndex &index, const QString &query)
{
    QStringList ids;
    for (const NoteSearchHit &hit : waitForTask(index.search(query, {})).hits)
        ids.append(hit.noteID);
    return ids;
}

// The ids a scan of every text finds for `query`, by the shared scoring, in the order given.
inline QStringList scannedIDs(const QList<LocalNoteDocument> &notes, const QString &query)
{
    QList<SearchDoc> documents;
    for (const LocalNoteDocument &document : notes)
        documents.append({document.id, document.title, plainTextFromHTML(document.bodyHTML), Date(0), std::nullopt, false});
    return SearchDoc::rankNoteIDs(query, documents, 60);
}

// `count` notes of about 4 KB each, of words drawn from a few hundred, for a fill long enough
// to be stopped midway; the same notes at every call.
inline QList<LocalNoteDocument> fillNotes(int count)
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words.append(QString(QChar(u'a' + i % 26)) + QChar(u'a' + i / 26 % 26) + QStringLiteral("%1").arg(i % 7));
    QList<LocalNoteDocument> notes;
    quint32 state = 17;
    for (int n = 0; n < count; ++n) {
        QString body = QStringLiteral("<div>note%1").arg(n);
        while (body.size() < 4'000) {
            state = state * 1'664'525u + 1'013'904'223u;
            body += (state >> 28 == 0 ? QStringLiteral(", ") : QStringLiteral(" ")) + words[int((state >> 8) % 400)];
        }
        notes.append({QStringLiteral("n%1").arg(n), QStringLiteral("F"), QStringLiteral("Note %1").arg(n),
                      body + QStringLiteral("</div>"), 1, Date(0), Date(n), std::nullopt});
    }
    return notes;
}

} // namespace talvor::test
