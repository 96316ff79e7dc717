// The built-in recogniser's word error rate on sixty sentences a planner hears, spoken by
// espeak-ng in four voices (US and British English, male and female), 16 kHz mono: the words
// substituted, dropped and added against the sentence, over its words (counter word_error_rate,
// in percent; exact_sentences counts those heard without a fault). One run a voice.
//
// Anchors (this machine, espeak-ng 1.51, PocketSphinx 5prealpha US English model):
//   general language model alone:               en-us 79.5  en-us+f3 73.6  en-gb 91.2  en+f3 85.8  (82.5 overall, 0 exact)
//   mixed with the planner's phrases (0.8):     en-us 45.6  en-us+f3 33.9  en-gb 67.7  en+f3 56.4  (50.9 overall, 28 of 240 exact)
#include "audio/speech/SystemSpeechTranscriber.h"
#include "tests/support/SpokenText.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The scoring compares words exactly, so each sentence is lower case, without punctuation, with
// its numbers spelled out and single spaces between words. A capital or a comma here would count
// as a fault unless the recogniser wrote the same.
const QStringList sentences = {
    u"call mom tomorrow at five"_s, u"email the office on friday"_s, u"remind me to pay rent on the first"_s,
    u"schedule a meeting with john next monday at ten"_s, u"add dentist appointment on thursday at three"_s,
    u"remind me to buy milk tonight"_s, u"move my lunch with sarah to wednesday"_s,
    u"cancel the team meeting this afternoon"_s, u"what is on my calendar today"_s,
    u"create a new note about the project budget"_s, u"set a reminder to water the plants every sunday"_s,
    u"book a call with the bank at nine tomorrow morning"_s, u"remind me to pick up the kids at four"_s,
    u"add a task to send the report by noon"_s, u"invite david to the review on tuesday"_s,
    u"show my reminders for this week"_s, u"call the doctor on monday morning"_s,
    u"email the team about the new schedule"_s, u"plan a trip to london next month"_s,
    u"remind me to renew my passport in june"_s, u"meet anna for coffee at eleven"_s,
    u"add a birthday party on saturday evening"_s, u"remind me to take my medicine at eight"_s,
    u"schedule a workout every morning at seven"_s, u"send the invoice to the client on friday"_s,
    u"call my sister after work"_s, u"remind me to check the mail tomorrow"_s, u"move the dentist to next thursday"_s,
    u"add a meeting with the landlord at two"_s, u"text dad that i will be late"_s,
    u"remind me to call the plumber in the morning"_s, u"what do i have tomorrow afternoon"_s,
    u"create a shopping list for the weekend"_s, u"set an alarm for six thirty"_s,
    u"remind me to pay the electric bill next week"_s, u"schedule a video call with the design team"_s,
    u"add lunch with my boss on wednesday at noon"_s, u"remind me to book flights tonight"_s,
    u"cancel my appointment on friday"_s, u"email the school about the parent meeting"_s,
    u"put the car service on the calendar for tuesday"_s, u"remind me to feed the cat at six"_s,
    u"call the office before the meeting"_s, u"add a note to buy a gift for mom"_s,
    u"schedule a haircut on saturday morning"_s, u"remind me about the conference call at three"_s,
    u"invite the whole team to the party on friday"_s, u"move the project deadline to the end of the month"_s,
    u"remind me to send flowers on her birthday"_s, u"add a reminder to clean the kitchen tonight"_s,
    u"call grandma on sunday afternoon"_s, u"email the report to my manager tomorrow"_s,
    u"what time is my next meeting"_s, u"remind me to stretch every hour"_s,
    u"plan dinner with friends on saturday night"_s, u"add a doctor visit next wednesday at ten"_s,
    u"remind me to pay rent on the first of the month"_s, u"schedule a one on one with maria on thursday"_s,
    u"remind me to back up my laptop every friday"_s, u"book a table for two at seven tonight"_s,
};

// The benchmark's argument is an index into this list, so its length and the range registered
// below have to change together.
const QStringList voices = {u"en-us"_s, u"en-us+f3"_s, u"en-gb"_s, u"en+f3"_s};

// The fewest words substituted, dropped or added that turn `heard` into `said`.
qsizetype wordErrors(const QStringList &said, const QStringList &heard)
{
    // Only two rows of the edit-distance table are kept. previous[j] is the cost of matching the
    // first i - 1 said words with the first j heard ones; the extra entry stands for no heard
    // words at all.
    QList<qsizetype> previous(heard.size() + 1);
    // Against no said words, each of the j heard words is an addition.
    for (qsizetype j = 0; j <= heard.size(); ++j)
        previous[j] = j;
    for (qsizetype i = 1; i <= said.size(); ++i) {
        QList<qsizetype> current(heard.size() + 1);
        // With nothing heard, all i said words count as dropped.
        current[0] = i;
        // The three candidates are a dropped said word, an added heard word, and a pair that
        // matches for free or is substituted for 1. For "call mom tomorrow" heard as "call tom"
        // the rows are 0 1 2, 1 0 1, 2 1 1 and 3 2 2, so the answer is 2.
        for (qsizetype j = 1; j <= heard.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (said[i - 1] == heard[j - 1] ? 0 : 1)});
        previous = current;
    }
    // If nothing was heard, this is previous[0], the number of said words.
    return previous[heard.size()];
}

// QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are static
// like the object itself. Later calls return the same instance.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_audio_speech";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_WordErrorRate(benchmark::State &state)
{
    application();
    const QString voice = voices[state.range(0)];
    state.SetLabel(voice.toStdString());
    // All speech is synthesised before the timed loop, so the reported time covers recognition and
    // scoring only.
    QList<QList<float>> spokenSentences;
    for (const QString &sentence : sentences)
        spokenSentences.append(talvor::test::spoken(sentence, voice));
    // A single empty clip skips the whole voice; otherwise its words would be charged to the
    // recogniser as dropped.
    if (std::any_of(spokenSentences.cbegin(), spokenSentences.cend(), [](const QList<float> &s) { return s.isEmpty(); })) {
        state.SkipWithError("espeak-ng is missing");
        return;
    }
    SystemSpeechTranscriber transcriber;
    qsizetype errors = 0;
    qsizetype words = 0;
    qsizetype exact = 0;
    for (auto _ : state) {
        // The tallies restart with each pass, so the counters describe one pass over the sentences
        // however many iterations are set.
        errors = words = exact = 0;
        for (qsizetype at = 0; at < sentences.size(); ++at) {
            const auto segments = transcriber.transcribe(spokenSentences[at], 16000, u"en"_s);
            if (!segments) {
                state.SkipWithError(segments.error().description().toStdString().c_str());
                return;
            }
            // The words of all segments form one list, so where the recogniser splits its segments
            // does not affect the score.
            QStringList heard;
            for (const SystemSpeechTranscriber::Segment &segment : *segments)
                heard += segment.text.split(u' ', Qt::SkipEmptyParts);
            const QStringList said = sentences[at].split(u' ');
            const qsizetype wrong = wordErrors(said, heard);
            errors += wrong;
            words += said.size();
            exact += wrong == 0 ? 1 : 0;
        }
    }
    // Faults are pooled before dividing, so longer sentences weigh more: 2 faults in 5 words and 0
    // in 10 give 13.3, not the mean of 20. Added words can push the rate above 100.
    state.counters["word_error_rate"] = 100.0 * double(errors) / double(words);
    state.counters["exact_sentences"] = double(exact);
}
BENCHMARK(BM_WordErrorRate)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
