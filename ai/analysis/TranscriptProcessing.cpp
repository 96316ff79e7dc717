#include "ai/analysis/TranscriptProcessing.h"

#include "capture/text/CaptureText.h"
#include "core/IcuBridge.h"

#include <QHash>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace talvor::TranscriptProcessing {

namespace {

// The UTF-16 offsets of every user-perceived character boundary of a text, 0 first.
QList<qsizetype> characterBoundaries(const QString &text)
{
    QList<qsizetype> boundaries{0};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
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

QStringList sentencesOf(const QString &text)
{
    QStringList sentences;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return {text.trimmed()};
    const icu::UnicodeString unicode = icu_bridge::toIcu(text);
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        const QString sentence = text.mid(start, end - start).trimmed();
        if (!sentence.isEmpty())
            sentences.append(sentence);
    }
    return sentences;
}

QStringList wordsOf(const QString &sentence)
{
    QStringList words;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return words;
    const icu::UnicodeString unicode = icu_bridge::toIcu(sentence);
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        if (breaks->getRuleStatus() == UBRK_WORD_NONE)
            continue;
        const QString word = sentence.mid(start, end - start).toLower();
        // Short alphabetic words are mostly function words; ideographs count alone.
        if (word.size() >= 4 || (word.size() >= 1 && word.at(0).script() == QChar::Script_Han))
            words.append(word);
    }
    return words;
}

QString keySentences(const QString &piece)
{
    const QStringList sentences = sentencesOf(piece);
    if (sentences.size() <= 8)
        return sentences.join(u'\n');
    QHash<QString, int> frequency;
    QList<QStringList> words;
    for (const QString &sentence : sentences) {
        words.append(wordsOf(sentence));
        for (const QString &word : words.last())
            ++frequency[word];
    }
    QList<std::pair<double, qsizetype>> scores;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        double score = 0;
        for (const QString &word : words.at(index))
            score += frequency.value(word) - 1;
        scores.append({score / std::sqrt(std::max<double>(1, words.at(index).size())), index});
    }
    std::stable_sort(scores.begin(), scores.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < 8; ++i)
        chosen.append(scores.at(i).second);
    std::sort(chosen.begin(), chosen.end());
    QStringList kept;
    for (qsizetype index : chosen)
        kept.append(sentences.at(index));
    return kept.join(u'\n');
}

} // namespace

QStringList chunks(const QString &text, int maximum)
{
    QStringList pieces;
    if (text.isEmpty() || maximum <= 0)
        return pieces;
    const QList<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype characters = boundaries.size() - 1;
    qsizetype start = 0;
    while (characters - start > maximum) {
        const qsizetype limit = start + maximum;
        const qsizetype half = start + maximum / 2;
        qsizetype end = -1;
        for (qsizetype c = limit; c > half && end < 0; --c) {
            if (endsSentence(text.at(boundaries.at(c) - 1)))
                end = c;
        }
        for (qsizetype c = limit; c > half && end < 0; --c) {
            if (text.at(boundaries.at(c) - 1).isSpace())
                end = c;
        }
        if (end < 0)
            end = limit;
        pieces.append(text.mid(boundaries.at(start), boundaries.at(end) - boundaries.at(start)));
        start = end;
    }
    pieces.append(text.mid(boundaries.at(start)));
    return pieces;
}

QString condense(const QString &text)
{
    QStringList parts;
    for (const QString &piece : chunks(text, 6000))
        parts.append(characterCount(piece) > 20 ? keySentences(piece) : piece);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace talvor::TranscriptProcessing
