/*
 * Drives the quick panel from one query field. setQuery searches live in search mode, while submit
 * runs the ranked search or sends the text to a summary or a parse. Results arrive through
 * coroutines that carry a generation number, and a result whose number is no longer current is
 * dropped. Drafts from text and pictures meet in takeDrafts and go to m_review, which owns them
 * from then on. content() derives what to show from the flags and lists, so changes to those must
 * be signalled.
 */
#include "capture/model/QuickPanelModel.h"

#include "capture/rules/CaptureParser.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"

#include <QPointer>

#include <tuple>

namespace talvor {

// m_services is declared before m_review and m_dictation, so it is already filled when their
// initializers read it; the moved-from parameter must not be used there. The closing lambda
// touches m_dictation, which is built after m_review, so it may run only once construction is
// over.
QuickPanelModel::QuickPanelModel(QuickPanelServices services, QuickPanelMode mode, bool startsDictation, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_mode(mode),
      m_review({m_services.createItem, m_services.recordCaptureEvent, m_services.toastIfCreatedInHiddenList,
                m_services.showError,
                [this] {
                    // The recordings of the texts the drafts came from are no longer needed.
                    m_dictation.commitPending();
                    // Comes last, since closing can end the panel and m_dictation with it.
                    if (m_services.close)
                        m_services.close();
                }}),
      m_dictation(m_services.dictation, m_services.dictationLanguage,
                  mode == QuickPanelMode::Add ? CaptureDictation::Purpose::Drafts : CaptureDictation::Purpose::Search)
{
    connect(&m_review, &DraftReview::draftsChanged, this, &QuickPanelModel::draftsChanged);
    connect(&m_review, &DraftReview::addingChanged, this, &QuickPanelModel::stateChanged);
    connect(&m_dictation, &CaptureDictation::changed, this, &QuickPanelModel::stateChanged);
    connect(&m_dictation, &CaptureDictation::transcribed, this, [this](const QString &text) {
        // In search mode this starts a live search, whose result the ranked search of submit()
        // then outdates. Should the text equal the query, setQuery does nothing and submit() still
        // runs.
        setQuery(text);
        submit();
    });
    if (mode == QuickPanelMode::Search && m_services.prepareSearch)
        m_services.prepareSearch();
    // Comes after the connections, so that what m_dictation signals from its start on is heard.
    if (startsDictation)
        m_dictation.start();
}

Date QuickPanelModel::now() const
{
    return (m_services.clock ? *m_services.clock : Clock::system()).now();
}

QuickPanelModel::Content QuickPanelModel::content() const
{
    // A ranked search hides the hits of the one before it. A live search does not set
    // m_isSearching, so the old hits stay in view until the new ones arrive.
    if (m_mode == QuickPanelMode::Search) {
        if (m_isSearching)
            return Content::Searching;
        if (!m_hits.isEmpty())
            return Content::Hits;
        if (trimmedOfSpacesAndTabs(m_query).isEmpty())
            return Content::Nothing;
        return Content::NothingFound;
    }
    // The summary outranks Busy, so a transcription does not hide it. submitCapture and
    // recognizePhoto drop the summary before they start parsing, which lets Busy show.
    if (m_periodSummary)
        return Content::Summary;
    if (m_isParsing || isTranscribing())
        return Content::Busy;
    if (!m_review.drafts().isEmpty())
        return Content::Reviewing;
    // Checked after the drafts, so a failed dictation does not cover drafts still under review.
    if (m_dictation.lastError())
        return Content::DictationError;
    return Content::Examples;
}

void QuickPanelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    if (m_mode == QuickPanelMode::Search)
        runLiveSearch();
}

void QuickPanelModel::submit()
{
    if (m_mode == QuickPanelMode::Search)
        submitSearch();
    else
        submitCapture();
}

// A text parse still running is not cancelled, but its text no longer matches the empty field, so
// parseTask drops it. Resetting m_summaryShown makes the next bare date a text to parse again.
void QuickPanelModel::clear()
{
    setQuery(QString());
    m_review.clear();
    m_summaryShown = false;
    setSummary(std::nullopt);
}

void QuickPanelModel::escape()
{
    if (m_dictation.escape())
        return;
    if (m_services.close)
        m_services.close();
}

// ---- Search

void QuickPanelModel::runLiveSearch()
{
    // Counted up even for an empty text, so a late result cannot refill a cleared list. With "a"
    // as search 1 and "ab" as search 2, a result of 1 that arrives last finds 2 here and is
    // dropped.
    const quint64 generation = ++m_searchGeneration;
    // The step above outdated any ranked search, and an outdated searchTask returns without
    // resetting the flag, so it is reset here.
    setSearching(false);
    const QString text = m_query.trimmed();
    if (text.isEmpty()) {
        setHits({});
        return;
    }
    // A text that yields no terms falls back to the title search, as does a missing full text
    // service.
    const SearchQuery query = searchTokens(text);
    if (!query.terms.isEmpty() && m_services.searchFullText)
        std::ignore = searchTask(m_services.searchFullText(query), generation, false);
    else if (m_services.searchTitles)
        std::ignore = searchTask(m_services.searchTitles(text), generation, false);
}

void QuickPanelModel::submitSearch()
{
    const QString text = m_query.trimmed();
    if (text.isEmpty() || !m_services.search)
        return;
    // Outdates the live search of the same text, which could otherwise end later and replace the
    // ranked hits.
    const quint64 generation = ++m_searchGeneration;
    setSearching(true);
    std::ignore = searchTask(m_services.search(text), generation, true);
}

QCoro::Task<> QuickPanelModel::searchTask(QCoro::Task<QList<SearchHit>> searching, quint64 generation, bool full)
{
    // Becomes null when the panel is destroyed. It has to be tested before m_searchGeneration is
    // read, because that read goes through the panel.
    QPointer<QuickPanelModel> self(this);
    QList<SearchHit> hits = co_await searching;
    // A newer search, or the panel's end, drops this one.
    if (!self || generation != m_searchGeneration)
        co_return;
    // The hits are set while the flag is still on, so the panel goes straight from Searching to
    // the new result without showing the old one.
    setHits(std::move(hits));
    if (full)
        setSearching(false);
}

void QuickPanelModel::setHits(QList<SearchHit> hits)
{
    m_hits = std::move(hits);
    Q_EMIT hitsChanged();
    // Signals only if the selection was not 0 already, so a view of the selected hit must follow
    // hitsChanged as well.
    setSelection(0);
    Q_EMIT stateChanged();
}

void QuickPanelModel::setSelection(int index)
{
    // With 3 hits, index 5 becomes 2 and -1 becomes 0. The empty list is handled apart because
    // std::clamp needs a lower bound no greater than the upper one, and that would be -1.
    const int bounded = m_hits.isEmpty() ? 0 : std::clamp(index, 0, int(m_hits.size()) - 1);
    if (bounded == m_selection)
        return;
    m_selection = bounded;
    Q_EMIT selectionChanged();
}

void QuickPanelModel::moveSelection(int step)
{
    if (m_mode != QuickPanelMode::Search || m_hits.isEmpty() || step == 0)
        return;
    // Only the sign of the step counts, and the ends do not wrap.
    setSelection(m_selection + (step < 0 ? -1 : 1));
}

void QuickPanelModel::openHit(int index)
{
    if (index < 0 || index >= m_hits.size())
        return;
    // A copy, because the host closes the panel on opening a hit and the list may go with it.
    const SearchHit hit = m_hits.at(index);
    if (m_services.openHit)
        m_services.openHit(hit);
}

void QuickPanelModel::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT stateChanged();
}

// ---- Capture

void QuickPanelModel::submitCapture()
{
    const QString text = m_query.trimmed();
    if (text.isEmpty()) {
        // Outdates a running parse, so its drafts cannot appear after the field was submitted
        // empty.
        ++m_parseGeneration;
        setParsing(false);
        m_review.clear();
        m_summaryShown = false;
        setSummary(std::nullopt);
        return;
    }
    const Date at = now();
    std::optional<Period> period;
    if (m_services.rules) {
        period = m_services.rules->summaryPeriod(text, at);
        // A bare date asks for its summary only while a summary is already shown.
        if (!period && m_summaryShown)
            period = m_services.rules->dateOnlyPeriod(text, at);
    }
    // Without a summary service the question goes on to the parser like other text.
    if (period && m_services.periodSummary) {
        ++m_parseGeneration;
        setParsing(false);
        m_review.clear();
        m_summaryShown = true;
        setSummary(m_services.periodSummary(period->start, period->end));
        return;
    }
    // Ends the run of summaries: after a question, bare dates switch the period until some other
    // text is submitted, and from then on a bare date is parsed.
    m_summaryShown = false;
    setSummary(std::nullopt);
    if (!m_services.parse)
        return;
    // Set before the task starts, because a parse that ends without suspending resets the flag
    // inside the call below. In the other order Busy would stay on.
    setParsing(true);
    std::ignore = parseTask(text, ++m_parseGeneration);
}

QCoro::Task<> QuickPanelModel::parseTask(QString text, quint64 generation)
{
    QPointer<QuickPanelModel> self(this);
    QCoro::Task<QList<CaptureDraft>> parsing = m_services.parse(text, now());
    QList<CaptureDraft> drafts = co_await parsing;
    if (!self || generation != m_parseGeneration)
        co_return;
    // The field was edited meanwhile: its drafts are not these.
    if (m_query.trimmed() != text) {
        // This is still the latest parse, so no other task would end Busy. The outdated case above
        // leaves the flag to the newer task.
        setParsing(false);
        co_return;
    }
    takeDrafts(std::move(drafts));
}

void QuickPanelModel::recognizePhoto(QImage image)
{
    if (m_mode != QuickPanelMode::Add || image.isNull() || !m_services.recognizeLines)
        return;
    m_summaryShown = false;
    setSummary(std::nullopt);
    setParsing(true);
    // Pictures and texts share one generation, so a later submit drops the picture's drafts and a
    // picture drops an earlier parse.
    std::ignore = photoTask(std::move(image), ++m_parseGeneration);
}

QCoro::Task<> QuickPanelModel::photoTask(QImage image, quint64 generation)
{
    QPointer<QuickPanelModel> self(this);
    QCoro::Task<QStringList> reading = m_services.recognizeLines(std::move(image));
    const QStringList lines = co_await reading;
    if (!self || generation != m_parseGeneration)
        co_return;
    QList<CaptureDraft> drafts;
    if (m_services.rules)
        drafts = m_services.rules->draftsFromListLines(lines, now());
    // The field's text is not compared, as the lines do not come from it. Without rules the list
    // is empty and replaces the old drafts all the same.
    takeDrafts(std::move(drafts));
}

void QuickPanelModel::takeDrafts(QList<CaptureDraft> drafts)
{
    if (m_services.resolveTarget) {
        for (CaptureDraft &draft : drafts)
            draft = m_services.resolveTarget(std::move(draft));
    }
    // The drafts go in before Busy ends, so the panel does not show the examples in between.
    m_review.setDrafts(std::move(drafts));
    setParsing(false);
}

void QuickPanelModel::setParsing(bool parsing)
{
    if (parsing == m_isParsing)
        return;
    m_isParsing = parsing;
    Q_EMIT stateChanged();
}

void QuickPanelModel::setSummary(std::optional<PeriodSummary> summary)
{
    // Clearing twice is silent, but a new summary is signalled even if it equals the old one.
    if (!summary && !m_periodSummary)
        return;
    m_periodSummary = std::move(summary);
    Q_EMIT stateChanged();
}

void QuickPanelModel::openSummary()
{
    if (!m_periodSummary)
        return;
    const PeriodSummary summary = *m_periodSummary;
    if (m_services.openSummary)
        m_services.openSummary(summary);
}

void QuickPanelModel::openSpeechModelSettings()
{
    if (m_services.openSpeechModelSettings)
        m_services.openSpeechModelSettings();
}

QString QuickPanelModel::parsingEngineLabel() const
{
    // Without the service the label names the rules. Automatic shares that label.
    const TextAIEngine engine = m_services.parsingEngine ? m_services.parsingEngine() : TextAIEngine::Rules;
    switch (engine) {
    case TextAIEngine::Apple:
        return localized(u"Разбор: модель системы (локально)", u"Parsing: system model (on-device)");
    case TextAIEngine::Gemma:
        return localized(u"Разбор: Gemma 4 (локально)", u"Parsing: Gemma 4 (on-device)");
    case TextAIEngine::Automatic:
    case TextAIEngine::Rules:
        break;
    }
    return localized(u"Разбор: офлайн-эвристика", u"Parsing: offline heuristic");
}

QString QuickPanelModel::examplesText()
{
    return localized(u"• «Завтра в 15:00 созвон с Лизой на час»\n"
                     u"• «Напомнить купить молоко в пятницу»\n"
                     u"• «Встреча в понедельник 10 утра и не забыть оплатить счёт»",
                     u"• “Tomorrow 3pm call with Lisa for an hour”\n"
                     u"• “Remind me to buy milk on Friday”\n"
                     u"• “Meeting Monday 10am and don't forget to pay the bill”");
}

// ---- Adding drafts

void QuickPanelModel::updateDraft(const CaptureDraft &draft)
{
    // This and the calls below only forward to m_review, whose signals reach the panel's through
    // the constructor's connections.
    m_review.updateDraft(draft);
}

void QuickPanelModel::addDraft(const QUuid &id)
{
    m_review.addDraft(id);
}

void QuickPanelModel::addAllDrafts()
{
    m_review.addAll();
}

void QuickPanelModel::removeDraft(const QUuid &id)
{
    m_review.removeDraft(id);
}

// Unlike clear(), keeps the query and the summary.
void QuickPanelModel::dismissAllDrafts()
{
    m_review.clear();
}

} // namespace talvor
