/*
 * Cuts UTF-8 text into typed pieces in one left-to-right pass, and lends that pass to SQLite as an
 * FTS5 tokenizer. Both the tokenizer callback and the list form go through `forEachNoteWord`, so
 * indexed texts, queries and direct callers get the same cuts. A change to the kinds or to the
 * pass therefore changes what an existing index means. Piece offsets are byte offsets into the
 * text passed in.
 */
#include "notes/records/NoteWords.h"

#include "text/CaptureText.h"
#include "text/search/SearchDoc.h"

#include <QChar>

#include <algorithm>

#include <array>

#include <sqlite3.h>

namespace talvor {
namespace {

constexpr qsizetype longestWord = 32768;

bool isIdeographOrKana(char32_t c)
{
    // Upper bounds are exclusive. Hangul is in none of these ranges, so its syllables form runs as
    // words do.
    return (c >= 0x3040 && c < 0x3100) || (c >= 0x31F0 && c < 0x3200) || (c >= 0x3400 && c < 0x4DC0) ||
           (c >= 0x4E00 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF66 && c < 0xFFA0) ||
           (c >= 0x20000 && c < 0x40000);
}

// The kind of every ASCII character: letters and digits make words.
constexpr std::array<NoteWordKind, 128> asciiKinds = [] {
    // Punctuation such as the underscore stays a separator, so "a_b" gives three pieces.
    std::array<NoteWordKind, 128> kinds{};
    for (int c = 0; c < 128; ++c) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        kinds[size_t(c)] = alphanumeric ? NoteWordKind::Word : NoteWordKind::Separator;
    }
    return kinds;
}();

NoteWordKind kindOf(char32_t c)
{
    if (c < 0x80)
        return asciiKinds[c];
    // Asked before the letter test: ideographs are letters to Qt too and would otherwise join into
    // long words.
    if (isIdeographOrKana(c))
        return NoteWordKind::Ideograph;
    // Marks count as word characters, so a combining accent does not split the word it stands in.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) ? NoteWordKind::Word : NoteWordKind::Separator;
}

// The code point at `at` and its length in bytes; U+FFFD and 1 for a byte that begins none.
char32_t codePointAt(const unsigned char *text, qsizetype size, qsizetype at, int *length)
{
    const unsigned char lead = text[at];
    *length = 1;
    if (lead < 0x80)
        return lead;
    // A continuation byte (0x80 to 0xBF) gives 0 here, as does a lead of 0xF8 or more.
    const int count = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || at + count > size)
        return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E3 81 82 the count is 3 and the mask 0x0F,
    // leaving 3; the loop makes that 0xC1 and then 0x3042.
    char32_t value = lead & (0x7F >> count);
    for (int i = 1; i < count; ++i) {
        // The length is still 1 here, so the pass goes on at the very next byte and a valid
        // character after a broken one is not swallowed.
        if ((text[at + i] & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (text[at + i] & 0x3F);
    }
    *length = count;
    return value;
}

inline NoteWordKind kindAt(const unsigned char *text, qsizetype size, qsizetype at, int *length)
{
    if (text[at] < 0x80) {
        *length = 1;
        return asciiKinds[text[at]];
    }
    return kindOf(codePointAt(text, size, at, length));
}

int tokenize(Fts5Tokenizer *, void *context, int, const char *text, int size,
             int (*token)(void *, int, const char *, int, int, int))
{
    int result = SQLITE_OK;
    // The pass cannot be stopped from inside, so after the first error the remaining pieces are
    // skipped and that error is returned to FTS5.
    forEachNoteWord(QByteArrayView(text, size), [&](const NoteWord &word) {
        if (result == SQLITE_OK)
            result = token(context, 0, text + word.start, int(word.end - word.start), int(word.start), int(word.end));
    });
    return result;
}

int createTokenizer(void *, const char **, int, Fts5Tokenizer **tokenizer)
{
    // The tokenizer keeps no state; FTS5 only needs a handle that is not null.
    static char handle;
    *tokenizer = reinterpret_cast<Fts5Tokenizer *>(&handle);
    return SQLITE_OK;
}

// The handle is a static object, so there is nothing to free.
void deleteTokenizer(Fts5Tokenizer *) {}

} // namespace

void forEachNoteWord(QByteArrayView text, qxp::function_ref<void(const NoteWord &)> visit)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    bool afterWord = false;
    // "ab, cd ef" gives "ab" at 0 to 2, ", " at 2 to 4, "cd" at 4 to 6 and "ef" at 7 to 9; the
    // space at 6 is passed over.
    for (qsizetype start = 0; start < size;) {
        int length = 0;
        const NoteWordKind kind = kindAt(bytes, size, start, &length);
        qsizetype end = start + length;
        if (kind != NoteWordKind::Ideograph) {
            while (end < size && kindAt(bytes, size, end, &length) == kind)
                end += length;
        }
        // Only a single U+0020 with a word on both sides is dropped. A tab, two spaces, a space
        // beside an ideograph or one at either end of the text is visited as a separator.
        if (kind == NoteWordKind::Separator && afterWord && end == start + 1 && bytes[start] == ' ' && end < size &&
            kindAt(bytes, size, end, &length) == NoteWordKind::Word) {
            start = end;
            continue;
        }
        qsizetype kept = end;
        if (kept - start > longestWord) {
            kept = start + longestWord;
            // `kept` is below `end` here, so the byte read lies in the text. If a two-byte
            // character starts at the last allowed byte, the cut moves back by one to leave it out
            // whole.
            while ((bytes[kept] & 0xC0) == 0x80)
                --kept;
        }
        visit(NoteWord{start, kept, kind});
        afterWord = kind == NoteWordKind::Word;
        // Continues at `end`, not `kept`: the tail of an overlong piece is dropped, not visited as
        // another piece.
        start = end;
    }
}

QList<NoteWord> noteWords(QByteArrayView text)
{
    QList<NoteWord> words;
    forEachNoteWord(text, [&](const NoteWord &word) { words.append(word); });
    return words;
}

QByteArray preparedUtf8(const QString &plaintext)
{
    // An empty text counts as ASCII and takes the short way.
    const bool ascii = std::all_of(plaintext.cbegin(), plaintext.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return SearchDoc::prepared(plaintext).toUtf8();
    QByteArray prepared = trimmedWhitespace(plaintext).toLatin1();
    for (char &c : prepared) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return prepared;
}

bool registerNoteWordsTokenizer(sqlite3 *connection)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    // FTS5 hands out its API through a bound pointer, and only when the type string matches
    // exactly; otherwise `api` stays null, which is what the check below relies on.
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api)
        return false;
    static fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    // The registration belongs to this connection alone, so each connection that uses such a table
    // has to make its own.
    return api->xCreateTokenizer(api, noteWordsTokenizer, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

} // namespace talvor
