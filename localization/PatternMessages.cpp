#include "localization/PatternMessages.h"

#include <array>

namespace talvor {

namespace {

using Language = Localization::Language;

struct PatternForm {
    Language language;
    QStringView prefix;
    QStringView suffix;
};

struct Pattern {
    QStringView prefix;
    QStringView suffix;
    std::array<PatternForm, 4> forms;
};

// The stop pattern is tried first.
const std::array<Pattern, 2> patterns{{
    {u"Recording stopped: ",
     u" The audio was kept for recovery.",
     {{{Language::Chinese, u"录音已停止：", u" 音频已保留，可用于恢复。"},
       {Language::Japanese, u"録音を停止しました：", u" 音声は復旧用に保持されています。"},
       {Language::Spanish, u"La grabación se detuvo: ", u" El audio se ha conservado para recuperarlo."},
       {Language::German, u"Die Aufnahme wurde gestoppt: ", u" Die Audiodatei wurde zur Wiederherstellung aufbewahrt."}}}},
    {u"Recording stopped early: ",
     u" Transcribing the saved part.",
     {{{Language::Chinese, u"录音提前停止：", u" 正在转写已保存的部分。"},
       {Language::Japanese, u"録音が途中で停止しました：", u" 保存済みの部分を文字起こししています。"},
       {Language::Spanish, u"La grabación se detuvo antes de tiempo: ", u" Se está transcribiendo la parte guardada."},
       {Language::German, u"Die Aufnahme wurde vorzeitig gestoppt: ", u" Der gespeicherte Teil wird transkribiert."}}}},
}};

} // namespace

std::optional<QString> translatePatternMessage(const QString &english, Language language)
{
    for (const Pattern &pattern : patterns) {
        if (!english.startsWith(pattern.prefix) || !english.endsWith(pattern.suffix))
            continue;
        const auto form = std::find_if(pattern.forms.begin(), pattern.forms.end(),
                                       [language](const PatternForm &f) { return f.language == language; });
        if (form == pattern.forms.end())
            return std::nullopt;
        // The one space after the prefix's colon may also begin the suffix: then nothing is between.
        const QStringView rest = QStringView(english).sliced(pattern.prefix.size());
        const QStringView middle = rest.size() < pattern.suffix.size() ? QStringView()
                                                                        : rest.chopped(pattern.suffix.size());
        QString message = form->prefix.toString();
        message += middle;
        message += form->suffix;
        return message;
    }
    return std::nullopt;
}

} // namespace talvor
