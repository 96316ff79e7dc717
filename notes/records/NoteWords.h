#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtCore/qxpfunctional.h>

struct sqlite3;

namespace talvor {

// How the texts index cuts a prepared text (UTF-8) into the pieces it keeps, in order: runs of
// letters, numbers and marks ("words"), every ideograph and kana alone, and runs of everything
// else ("separators"). A lone space between two words is left out: two words one after the
// other stand for exactly that space. The kind of a code point never depends on its
// neighbours, so a piece of a text is cut as inside the text, but for its first and last
// pieces, which may be parts of longer ones there.
enum class NoteWordKind : quint8 { Word, Ideograph, Separator };

struct NoteWord {
    qsizetype start = 0;
    qsizetype end = 0;
    NoteWordKind kind = NoteWordKind::Word;

    friend bool operator==(const NoteWord &, const NoteWord &) = default;
};

// The pieces of `text`, in order. A piece longer than 32 KiB keeps its first 32 KiB (ending on
// a whole code point), as the full-text index would cut it. A byte that begins no UTF-8 code
// point counts as a separator.
void forEachNoteWord(QByteArrayView text, qxp::function_ref<void(const NoteWord &)> visit);
QList<NoteWord> noteWords(QByteArrayView text);

// SearchDoc::prepared of the plain text `plaintext`, in UTF-8, the form the texts index cuts.
// A text of ASCII alone is lowered here letter by letter, as the folding would lower it, but
// without looking every character up.
QByteArray preparedUtf8(const QString &plaintext);

// The name of the full-text tokenizer that cuts texts so.
inline constexpr char noteWordsTokenizer[] = "talvor_note_words";
// Makes the tokenizer known to `connection`, which needs it before it opens a table that uses
// it; false when the connection has no full-text module.
bool registerNoteWordsTokenizer(sqlite3 *connection);

} // namespace talvor
