#pragma once

#include "ai/analysis/AnalysisServices.h"
#include "ai/engine/LocalModel.h"
#include "capture/rules/CaptureDraft.h"
#include "capture/rules/CaptureParser.h"
#include "core/Date.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// One element of a model's answer, every field optional text. A non-text kind, title, when,
// recur or notes rejects the whole answer; a numeric duration N reads as "N minutes".
struct JSONDraft {
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<QString> when;
    std::optional<QString> duration;
    std::optional<QString> recur;
    std::optional<QString> notes;
};

// Turns one typed or dictated text into drafts: short "remind me" texts and every text
// without a model through the capture rules, others through the effective language model,
// whose answer is bounded and checked and falls back to the rules on any fault. Every list is
// refined against the text's own segments. Main thread.
class CapturePipeline {
public:
    CapturePipeline(const CaptureParser &parser, AnalysisServices services);

    // The drafts of `text`, possibly none; never fails. A cancelled parse gives none.
    QCoro::Task<QList<CaptureDraft>> parse(QString text, Date now, CancelToken cancel = {});

    // Each draft corrected by the day, duration, time range and kind of its own segment.
    QList<CaptureDraft> refine(QList<CaptureDraft> drafts, QStringView text, Date now) const;
    // The drafts of a model answer; none for an answer without a usable array.
    QList<CaptureDraft> draftsFromAnswer(const QString &answer, Date now) const;
    std::optional<CaptureDraft> makeDraft(const JSONDraft &element, Date now) const;
    // The elements of the array in an answer; none when it is missing, malformed, too large
    // or holds a field of the wrong type.
    static std::optional<QList<JSONDraft>> decodeAnswer(const QString &answer);

    // A short text that starts with a reminder cue and holds nothing conditional or repeated.
    static bool isShortReminder(QStringView trimmed);
    static const QString &localSystemPrompt();
    static const QString &systemInstructions();

    // Answers longer than this, or with more elements, are not read.
    static constexpr qsizetype maximumAnswerLength = 32768;
    static constexpr qsizetype maximumElements = 64;

private:
    QCoro::Task<std::optional<QList<CaptureDraft>>> localModelDrafts(QString text, Date now, CancelToken cancel);
    QCoro::Task<std::optional<QList<CaptureDraft>>> systemModelDrafts(QString text, Date now, CancelToken cancel);
    QList<CaptureDraft> guardRepetition(QList<CaptureDraft> drafts, QStringView text) const;
    QList<CaptureDraft> finish(QList<CaptureDraft> drafts, DiagnosticEngine engine, Date startedAt,
                               const CancelToken &cancel) const;

    const CaptureParser &m_parser;
    AnalysisServices m_services;
};

} // namespace talvor
