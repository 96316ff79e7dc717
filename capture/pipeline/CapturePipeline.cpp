/*
 * Turns captured text into drafts by one of three routes: the capture rules for short plain
 * reminders, the local or system model for other text, and the rules again when the model gives
 * nothing usable. A model answer goes through decodeAnswer and makeDraft, which reads the copied
 * words with the same parser the rules use, and then guardRepetition. Each route ends in refine,
 * which corrects drafts against the text, and finish, which records diagnostics and drops the
 * result of a cancelled parse.
 */
#include "capture/pipeline/CapturePipeline.h"

#include "ai/analysis/LocalModelRequest.h"
#include "ai/analysis/TaskListJSON.h"
#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "text/CaptureText.h"
#include "core/Clock.h"
#include "core/QuarterHour.h"
#include "diagnostics/DiagnosticsCenter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace talvor {

namespace {

constexpr int localMaxTokens = 320;
constexpr double localTimeoutSeconds = 25;
constexpr int systemMaxTokens = 600;
constexpr int shortReminderLength = 180;
// The same hour as CaptureDraft::defaultEventSeconds, but a separate constant: a change to one
// does not reach the other.
constexpr double defaultEventSeconds = 3600;

const QRegularExpression &reminderCue()
{
    // Unicode properties make \b see Cyrillic letters as word characters; without them "напомни"
    // followed by a space would not match. Chinese writes no space after the cue, so 提醒我 has a
    // second alternative without \b, and the Japanese cue is looked for at the end of the text,
    // where the verb stands.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:напомни|не забудь|remind me|erinnere mich|recuérdame|提醒我)\\b|^(?:提醒我)|リマインドして$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &complexity()
{
    // Most stems match inside longer words, so "remind me to buy everything" counts as complex
    // through "every" and leaves the short route. "if" and "not" need word boundaries, or "gift"
    // and "notes" would match. The lookahead keeps the cue "не забудь" from counting as a
    // negation.
    static const QRegularExpression pattern(
        QStringLiteral("(?:если|когда|отмени|кажд|\\bif\\b|\\bnot\\b|не\\s+(?!забудь)|except|unless|when|every|cancel|"
                       "wenn|jeden|außer|cada|excepto|如果|取消|毎|場合)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A text field: absent for a missing key or null, an error for any other type.
bool readText(const QJsonObject &object, const char *key, std::optional<QString> &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

} // namespace

// The parser is held by reference and the services through pointers, so both must outlive the
// pipeline and any parse still suspended.
CapturePipeline::CapturePipeline(const CaptureParser &parser, AnalysisServices services)
    : m_parser(parser)
    , m_services(services)
{
}

bool CapturePipeline::isShortReminder(QStringView trimmed)
{
    const QString text = trimmed.toString();
    return characterCount(trimmed) <= shortReminderLength && reminderCue().match(text).hasMatch()
        && !complexity().match(text).hasMatch();
}

// Text, time and token are taken by value because they must live in the coroutine frame across
// each co_await; a view or reference could dangle once the caller goes on.
QCoro::Task<QList<CaptureDraft>> CapturePipeline::parse(QString text, Date now, CancelToken cancel)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (cancel && cancel->isCancelled()))
        co_return QList<CaptureDraft>();
    // Read from the system clock, not from `now`, which is the caller's reference time for phrases
    // such as "tomorrow". Blank or already cancelled input has returned by here and leaves no
    // diagnostics.
    const Date startedAt = Clock::system().now();

    if (isShortReminder(trimmed)) {
        // The short route is taken only for exactly one reminder with a date. Two drafts, an event
        // or an undated reminder go on to the engine choice, and the rules run again if no model
        // answers.
        const QList<CaptureDraft> drafts = m_parser.ruleDrafts(trimmed, now);
        if (drafts.size() == 1 && drafts.first().kind == DraftKind::Reminder && drafts.first().start)
            co_return finish(refine(drafts, trimmed, now), DiagnosticEngine::Heuristic, startedAt, cancel);
    }

    // Any other engine value skips both branches and uses the rules. An empty model list counts
    // like a missing answer, and a parse cancelled during the wait also reaches the rules, but
    // finish then discards their drafts.
    const TextAIEngine engine =
        TextAIEngines::effective(trimmed, *m_services.defaults, *m_services.local, *m_services.system);
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    if (engine == TextAIEngine::Gemma) {
        QCoro::Task<std::optional<QList<CaptureDraft>>> asking = localModelDrafts(trimmed, now, cancel);
        const std::optional<QList<CaptureDraft>> drafts = co_await asking;
        if (drafts && !drafts->isEmpty())
            co_return finish(refine(*drafts, trimmed, now), DiagnosticEngine::GemmaModel, startedAt, cancel);
    } else if (engine == TextAIEngine::Apple) {
        QCoro::Task<std::optional<QList<CaptureDraft>>> asking = systemModelDrafts(trimmed, now, cancel);
        const std::optional<QList<CaptureDraft>> drafts = co_await asking;
        if (drafts && !drafts->isEmpty())
            co_return finish(refine(*drafts, trimmed, now), DiagnosticEngine::AppleFoundationModels, startedAt, cancel);
    }
    co_return finish(refine(m_parser.ruleDrafts(trimmed, now), trimmed, now), DiagnosticEngine::Heuristic, startedAt,
                     cancel);
}

QCoro::Task<std::optional<QList<CaptureDraft>>> CapturePipeline::localModelDrafts(QString text, Date now,
                                                                                  CancelToken cancel)
{
    QCoro::Task<std::optional<QString>> asking =
        askLocalModel(*m_services.local, *m_services.jobs, *m_services.diagnostics, localSystemPrompt(), text,
                      localMaxTokens, localTimeoutSeconds, cancel);
    const std::optional<QString> answer = co_await asking;
    if (!answer)
        co_return std::nullopt;
    co_return guardRepetition(draftsFromAnswer(*answer, now), text);
}

QCoro::Task<std::optional<QList<CaptureDraft>>> CapturePipeline::systemModelDrafts(QString text, Date now,
                                                                                   CancelToken cancel)
{
    QCoro::Task<std::optional<QString>> asking =
        m_services.system->respond(systemInstructions(), text, systemMaxTokens, cancel);
    const std::optional<QString> answer = co_await asking;
    if (!answer || (cancel && cancel->isCancelled()))
        co_return std::nullopt;
    co_return guardRepetition(draftsFromAnswer(*answer, now), text);
}

QList<CaptureDraft> CapturePipeline::guardRepetition(QList<CaptureDraft> drafts, QStringView text) const
{
    // The whole input is checked, not each draft's part. For "call Bob tomorrow" a model's "every
    // day" is cleared; if the input names a repetition anywhere, every draft keeps what the model
    // gave it.
    if (CaptureParser::recurrence(text) == CaptureDraft::Recurrence::none()) {
        for (CaptureDraft &draft : drafts)
            draft.recurrence = CaptureDraft::Recurrence::none();
    }
    return drafts;
}

std::optional<QList<JSONDraft>> CapturePipeline::decodeAnswer(const QString &answer)
{
    if (answer.size() > maximumAnswerLength)
        return std::nullopt;
    const std::optional<QJsonArray> array = bracketedJSONArray(answer);
    if (!array)
        return std::nullopt;
    const QJsonArray &elements = *array;
    // Too many elements reject the answer instead of cutting it: 64 are read, 65 give none, and
    // parse then falls back to the rules for the full text.
    if (elements.size() > maximumElements)
        return std::nullopt;
    QList<JSONDraft> drafts;
    for (const QJsonValue &value : elements) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        JSONDraft draft;
        if (!readText(object, "kind", draft.kind) || !readText(object, "title", draft.title)
            || !readText(object, "when", draft.when) || !readText(object, "recur", draft.recur)
            || !readText(object, "notes", draft.notes))
            return std::nullopt;
        // Unlike the other fields, a duration of another type is ignored and does not reject the
        // answer. The number 45 becomes "45.0 minutes", so makeDraft can read numbers and copied
        // words the same way.
        const QJsonValue duration = object.value(QLatin1String("duration"));
        if (duration.isString())
            draft.duration = duration.toString();
        else if (duration.isDouble())
            draft.duration = QString::number(duration.toDouble(), 'f', 1) + QStringLiteral(" minutes");
        drafts.append(draft);
    }
    return drafts;
}

QList<CaptureDraft> CapturePipeline::draftsFromAnswer(const QString &answer, Date now) const
{
    const std::optional<QList<JSONDraft>> elements = decodeAnswer(answer);
    if (!elements)
        return {};
    QList<CaptureDraft> drafts;
    // An element without a usable title is dropped alone; the rest of the answer is kept.
    for (const JSONDraft &element : *elements) {
        if (std::optional<CaptureDraft> draft = makeDraft(element, now))
            drafts.append(*draft);
    }
    return drafts;
}

std::optional<CaptureDraft> CapturePipeline::makeDraft(const JSONDraft &element, Date now) const
{
    const QString rawTitle = element.title.value_or(QString());
    QString title = CaptureParser::cleanTitle(rawTitle);
    // A title made up of date or filler words can be cleaned down to nothing; the raw title's
    // visible text is then better than losing the item.
    if (title.isEmpty())
        title = visibleText(rawTitle);
    if (title.isEmpty())
        return std::nullopt;
    const QString notes = element.notes.value_or(QString()).trimmed();
    const QString when = element.when.value_or(QString()).toLower().trimmed();

    // The when text is read as a typed phrase is: a time already past with no day named is
    // the next day's, and a written time is kept to the minute.
    const ScheduledTime scheduled = when.isEmpty() ? ScheduledTime() : m_parser.schedule(when, now);
    const std::optional<Date> &date = scheduled.date;
    const std::optional<TimeRange> &range = scheduled.range;
    // The two fields are read together, so repetition words the model left in `when` still count
    // when `recur` is absent.
    const CaptureDraft::Recurrence recurrence =
        CaptureParser::recurrence(QString(element.recur.value_or(QString()) + u' ' + when));
    // A time range makes an event even if the model said "reminder", since a reminder has no end
    // to hold it.
    const bool isEvent = element.kind.value_or(QString()).toLower().startsWith(u"event") || range.has_value();

    CaptureDraft draft;
    draft.kind = isEvent ? DraftKind::Event : DraftKind::Reminder;
    draft.title = title;
    draft.notes = notes;
    draft.recurrence = recurrence;
    if (!isEvent) {
        draft.start = date;
    } else if (range) {
        draft.start = range->start;
        draft.end = range->end;
    } else {
        // An event without a readable date starts at the current time snapped to a quarter hour.
        // Its length comes from the duration field, then from the notes, then from the default: a
        // 14:00 start with "45 minutes" ends at 14:45, with neither at 15:00.
        const Date start = date.value_or(snappedToQuarterHour(now));
        std::optional<double> length;
        if (element.duration)
            length = CaptureParser::durationSeconds(element.duration->toLower());
        if (!length)
            length = CaptureParser::duration(notes.toLower());
        draft.start = start;
        draft.end = start.addingSeconds(length.value_or(defaultEventSeconds));
    }
    return draft;
}

QList<CaptureDraft> CapturePipeline::refine(QList<CaptureDraft> drafts, QStringView text, Date now) const
{
    const std::optional<QStringList> segments =
        drafts.isEmpty() ? std::nullopt : CaptureParser::sourceSegments(drafts, text);
    // Drafts and segments are paired by index, so differing counts would correct a draft with
    // another task's words. Without a pairing, the drafts are only normalized.
    if (segments && segments->size() == drafts.size()) {
        for (qsizetype index = 0; index < drafts.size(); ++index) {
            const QString &segment = segments->at(index);
            // The day comes first because the duration is added to the start it leaves. The time
            // range follows, so a written range can replace that end, and the kind comes last. If
            // this turns an event into a reminder, normalizeDrafts removes the leftover end.
            QList<CaptureDraft> step = m_parser.applyDayPhrase({drafts.at(index)}, segment, now);
            if (step.size() == 1) {
                CaptureDraft &draft = step.first();
                const std::optional<double> length = CaptureParser::duration(segment.toLower());
                if (length && *length > 0 && draft.kind == DraftKind::Event && draft.start)
                    draft.end = draft.start->addingSeconds(*length);
            }
            step = m_parser.applyTimeRange(step, segment, now);
            step = m_parser.applyKind(step, segment);
            if (!step.isEmpty())
                drafts[index] = step.first();
        }
    }
    return CaptureParser::normalizeDrafts(drafts);
}

QList<CaptureDraft> CapturePipeline::finish(QList<CaptureDraft> drafts, DiagnosticEngine engine, Date startedAt,
                                            const CancelToken &cancel) const
{
    // Checked before recording, so a cancelled parse counts neither as a success nor as a failure.
    if (cancel && cancel->isCancelled())
        return {};
    const double elapsed = Clock::system().now().secondsSince(startedAt);
    const DiagnosticOutcome outcome = drafts.isEmpty() ? DiagnosticOutcome::Failure : DiagnosticOutcome::Success;
    m_services.diagnostics->recordFeatureUsed(DiagnosticFeature::LocalAi, DiagnosticOperation::CaptureParse, outcome,
                                              elapsed);
    // The engine is the one whose drafts were kept: when a model was asked but the rules supplied
    // the result, Heuristic is recorded.
    m_services.diagnostics->recordEngineSelected(engine, DiagnosticFeature::LocalAi, DiagnosticOperation::CaptureParse,
                                                 outcome, elapsed, std::nullopt);
    return drafts;
}

} // namespace talvor
