/*
 * Splits long text into bounded pieces and shortens text without a model. chunks() measures in
 * user-perceived characters and prefers to cut after a sentence. condense() runs each piece
 * through keySentences(), which scores sentences by the piece's own repeated words and keeps the
 * best in text order. Scores are worked out per piece, so a word repeated only across pieces
 * doesn't count.
 */
#include "ai/analysis/TranscriptProcessing.h"

#include "text/CaptureText.h"
#include "core/IcuBridge.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace talvor::TranscriptProcessing {

namespace {

// The UTF-16 offsets of every user-perceived character boundary of a text, 0 first.
QList<qsizetype> characterBoundaries(const QString &text)
{
    // With 0 in front, the list has one entry more than the text has characters. An e with a
    // combining accent followed by x gives 0, 2, 3: two characters.
    QList<qsizetype> boundaries{0};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without ICU each UTF-16 unit counts as a character, so chunks() still works.
    if (U_FAILURE(status)) {
        for (qsizetype i = 1; i <= text.size(); ++i)
            boundaries.append(i);
        return boundaries;
    }
    const icu::UnicodeString unicode = icu_bridge::toIcu(text);
    characters->setText(unicode);
    characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next())
        boundaries.append(end);
    return boundaries;
}

bool endsSentence(QChar c)
{
    return c == u'\n' || c == u'.' || c == u'!' || c == u'?' || c == u'。' || c == u'！' || c == u'？';
}

// The sentences of a piece: its lines, each split at sentence boundaries, trimmed, empty ones
// dropped.
QStringList sentencesOf(const QString &text)
{
    QStringList sentences;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString &line : text.split(lineBreaks)) {
        // Without a sentence iterator the whole line stands as one sentence.
        if (U_FAILURE(status)) {
            if (!line.trimmed().isEmpty())
                sentences.append(line.trimmed());
            continue;
        }
        const icu::UnicodeString unicode = icu_bridge::toIcu(line);
        breaks->setText(unicode);
        int32_t start = breaks->first();
        for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
            const QString sentence = line.mid(start, end - start).trimmed();
            if (!sentence.isEmpty())
                sentences.append(sentence);
        }
    }
    return sentences;
}

// Words that carry no content of their own (pronouns, articles, prepositions, conjunctions)
// in the languages the interface speaks; everything else that is made of letters counts as a
// content word.
bool isFunctionWord(const QString &word)
{
    // Entries are lowercase, as is the word keywordsOf() looks up. None is shorter than four
    // letters, since the usual minimum length already drops those.
    static const QSet<QString> words{
        u"about"_s,  u"above"_s,  u"after"_s,  u"again"_s,  u"against"_s, u"also"_s,   u"although"_s,
        u"because"_s, u"before"_s, u"below"_s,  u"between"_s, u"both"_s,   u"during"_s, u"each"_s,
        u"either"_s, u"every"_s,  u"from"_s,   u"here"_s,   u"hers"_s,    u"herself"_s, u"himself"_s,
        u"into"_s,   u"itself"_s, u"many"_s,   u"mine"_s,   u"more"_s,    u"most"_s,   u"much"_s,
        u"myself"_s, u"neither"_s, u"once"_s,  u"only"_s,   u"other"_s,   u"ours"_s,   u"ourselves"_s,
        u"over"_s,   u"same"_s,   u"some"_s,   u"such"_s,   u"than"_s,    u"that"_s,   u"their"_s,
        u"theirs"_s, u"them"_s,   u"themselves"_s, u"then"_s, u"there"_s,  u"these"_s,  u"they"_s,
        u"this"_s,   u"those"_s,  u"though"_s, u"through"_s, u"under"_s,  u"until"_s,  u"upon"_s,
        u"very"_s,   u"what"_s,   u"when"_s,   u"where"_s,  u"which"_s,   u"while"_s,  u"whom"_s,
        u"whose"_s,  u"with"_s,   u"within"_s, u"without"_s, u"your"_s,   u"yours"_s,  u"yourself"_s,
        u"если"_s,   u"потому"_s, u"чтобы"_s,  u"когда"_s,  u"который"_s, u"которая"_s, u"которое"_s,
        u"которые"_s, u"этот"_s,  u"этого"_s,  u"этому"_s,  u"этой"_s,    u"были"_s,   u"было"_s,
        u"будет"_s,  u"себя"_s,   u"тоже"_s,   u"также"_s,  u"только"_s,  u"через"_s,  u"после"_s,
        u"перед"_s,  u"между"_s,  u"около"_s,  u"более"_s,  u"менее"_s,   u"очень"_s,  u"всего"_s,
        u"всех"_s,   u"того"_s,   u"тому"_s,   u"своей"_s,  u"свой"_s,
        u"свои"_s,   u"наши"_s,   u"наша"_s,   u"ваши"_s,   u"ваша"_s,    u"вашей"_s,  u"нашей"_s,
    };
    return words.contains(word);
}

// Whether most letters of the text are Chinese or Japanese, whose words are short.
bool isMostlyChineseOrJapanese(const QString &text)
{
    qsizetype han = 0;
    qsizetype letters = 0;
    for (const QChar c : text) {
        if (!c.isLetter())
            continue;
        ++letters;
        const QChar::Script script = c.script();
        if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            ++han;
    }
    // Strictly more than half: 5 of 10 letters are not enough. Digits, spaces and punctuation
    // don't count.
    return letters > 0 && han * 2 > letters;
}

// The piece's content words counted more than once, most frequent first (equal counts in
// ascending order), at most 12.
QStringList keywordsOf(const QString &piece)
{
    const qsizetype minimum = isMostlyChineseOrJapanese(piece) ? 2 : 4;
    QHash<QString, int> counts;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString unicode = icu_bridge::toIcu(piece);
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        const int32_t kind = breaks->getRuleStatus();
        // ICU's rule status tells what precedes the boundary. This range keeps letters, kana and
        // ideographs, and leaves out numbers, spaces and punctuation.
        if (kind < UBRK_WORD_LETTER || kind >= UBRK_WORD_IDEO_LIMIT)
            continue;
        const QString word = piece.mid(start, end - start).toLower();
        if (characterCount(word) >= minimum && !isFunctionWord(word))
            ++counts[word];
    }
    QList<std::pair<QString, int>> repeated;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 1)
            repeated.append({it.key(), it.value()});
    }
    // QHash has no fixed order, so the tie on the word itself is what keeps the twelve chosen
    // keywords the same from run to run.
    std::sort(repeated.begin(), repeated.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList keywords;
    for (qsizetype i = 0; i < std::min<qsizetype>(12, repeated.size()); ++i)
        keywords.append(repeated.at(i).first);
    return keywords;
}

// At most 8 sentences of the piece, in text order, as bullet lines: those that hold the most
// of its keywords (earlier ones a little favoured), long ones before short ones.
QString keySentences(const QString &piece)
{
    const QStringList sentences = sentencesOf(piece);
    if (sentences.isEmpty())
        return {};
    const QStringList keywords = keywordsOf(piece);
    const double n = double(sentences.size());
    QList<std::pair<double, qsizetype>> scores;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        const QString lower = sentences.at(index).toLower();
        int hits = 0;
        // A keyword counts once per sentence however often it occurs, and as a substring: "plan"
        // also hits "planning".
        for (const QString &keyword : keywords)
            hits += lower.contains(keyword);
        // The position weight falls from 1 towards 0.75. In ten sentences with 2 hits each, a
        // short first one scores 2.0 and a last one over 40 characters scores 0.775 * 2 + 0.5 =
        // 2.05, so length can outweigh position.
        double score = (1 - 0.25 * double(index) / n) * hits;
        if (characterCount(sentences.at(index)) > 40)
            score += 0.5;
        scores.append({score, index});
    }
    // The stable sort keeps equal scores in text order, so with no keywords and only short
    // sentences the first eight are taken.
    std::stable_sort(scores.begin(), scores.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < std::min<qsizetype>(8, scores.size()); ++i)
        chosen.append(scores.at(i).second);
    // Sorting the indexes brings the chosen sentences back from score order to text order.
    std::sort(chosen.begin(), chosen.end());
    QStringList lines;
    for (qsizetype index : chosen)
        lines.append(u"\u2022 "_s + sentences.at(index));
    return lines.join(u'\n');
}

} // namespace

QStringList chunks(const QString &text, int maximum)
{
    QStringList pieces;
    // A limit of zero or less has to end here, as the loop below would never move forward.
    if (text.isEmpty() || maximum <= 0)
        return pieces;
    const QList<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype characters = boundaries.size() - 1;
    qsizetype start = 0;
    // Each piece starts where the last one ended, so the pieces joined together give the text back
    // unchanged.
    while (characters - start > maximum) {
        const qsizetype limit = start + maximum;
        const qsizetype half = start + maximum / 2;
        qsizetype end = -1;
        // Searches backwards from the limit and stops above the halfway point: with 6000, a piece
        // that isn't the last has 3001 to 6000 characters. The unit before a boundary is the last
        // one of the character that ends there.
        for (qsizetype c = limit; c > half && end < 0; --c) {
            if (endsSentence(text.at(boundaries.at(c) - 1)))
                end = c;
        }
        // Whitespace is tried only when no sentence end was found, so a full stop at 3100 wins
        // over a space at 5990.
        for (qsizetype c = limit; c > half && end < 0; --c) {
            if (text.at(boundaries.at(c) - 1).isSpace())
                end = c;
        }
        // The last resort cuts inside a word, but still on a character boundary.
        if (end < 0)
            end = limit;
        pieces.append(text.mid(boundaries.at(start), boundaries.at(end) - boundaries.at(start)));
        start = end;
    }
    // Never empty, because each cut lies at or before the limit, and the limit is short of the
    // text's end.
    pieces.append(text.mid(boundaries.at(start)));
    return pieces;
}

QString condense(const QString &text)
{
    QStringList parts;
    // A piece of 20 characters or fewer is kept as written, without a bullet: "Buy milk" stays
    // "Buy milk".
    for (const QString &piece : chunks(text, 6000))
        parts.append(characterCount(piece) > 20 ? keySentences(piece) : piece);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace talvor::TranscriptProcessing
