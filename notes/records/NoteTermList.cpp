/*
 * Keeps a set of terms for quick lookup and, beside it, all of them in one byte string for
 * substring search. add() and clear() change both together, and a term must not contain termEnd.
 */
#include "notes/records/NoteTermList.h"

#include <cstring>

namespace talvor {

bool NoteTermList::add(QByteArrayView term)
{
    if (term.isEmpty() || contains(term))
        return false;
    const QByteArray copy = term.toByteArray();
    m_known.insert(copy);
    m_all += copy;
    m_all += termEnd;
    return true;
}

bool NoteTermList::contains(QByteArrayView term) const
{
    // Wraps the caller's bytes without copying, which is enough for a lookup; add() stores a copy
    // of its own.
    return m_known.contains(QByteArray::fromRawData(term.data(), term.size()));
}

void NoteTermList::clear()
{
    m_known.clear();
    // The leading termEnd stops the backward walk in found() at the first term.
    m_all = QByteArray(1, termEnd);
}

QList<QByteArray> NoteTermList::containing(QByteArrayView piece) const
{
    return found(piece, false);
}

QList<QByteArray> NoteTermList::endingWith(QByteArrayView piece) const
{
    return found(piece, true);
}

QList<QByteArray> NoteTermList::found(QByteArrayView piece, bool atEnd) const
{
    QList<QByteArray> terms;
    if (piece.isEmpty())
        return terms;
    // With the terminator added, "te" finds "note" but not "notes".
    const QByteArray needle = atEnd ? piece.toByteArray() + termEnd : piece.toByteArray();
    const char *all = m_all.constData();
    const char *end = all + m_all.size();
    for (const char *at = all; at < end;) {
        const auto *hit = static_cast<const char *>(memmem(at, size_t(end - at), needle.constData(), size_t(needle.size())));
        if (!hit)
            break;
        const char *termStart = hit;
        while (termStart[-1] != termEnd)
            --termStart;
        const auto *termStop = static_cast<const char *>(memchr(hit + piece.size(), termEnd, size_t(end - hit - piece.size())));
        terms.append(QByteArray(termStart, termStop - termStart));
        // Going on behind the whole term lists it once, even if it holds the piece twice.
        at = termStop + 1;
    }
    return terms;
}

} // namespace talvor
