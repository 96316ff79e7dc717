/*
 * Runs the quick panel's search and capture from one query and holds the drafts itself in
 * m_drafts. Searches and parses are coroutines that compare a generation number after their await
 * and drop outdated results. Adding goes through addOneTask or addAllTask, which both write with
 * attemptAdd and end in finishAdds, where saved drafts leave the list and an emptied list closes
 * the panel. m_isAdding lets one add run at a time. Tasks are not cancelled, so each tests a
 * QPointer before it touches the panel again.
 */
#include "capture/panel/QuickPanelModel.h"

#include "capture/rules/CaptureParser.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"

#include <QPointer>

#include <tuple>

namespace talvor {

// Starts nothing: the first search waits for setQuery or submit.
QuickPanelModel::QuickPanelModel(QuickPanelServices services, SpotlightSearchMode mode, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_mode(mode)
{
}

// Falls back to the system clock when no clock is given.
Date QuickPanelModel::now() const
{
    return (m_services.clock ? *m_services.clock : Clock::system()).now();
}

QuickPanelModel::Content QuickPanelModel::content() const
{
    // The order decides: a ranked search hides older hits, and an empty list reads as NothingFound
    // only when the field holds more than spaces and tabs.
    if (m_mode == SpotlightSearchMode::Search) {
        if (m_isSearching)
            return Content::Searching;
        if (!m_hits.isEmpty())
            return Content::Hits;
        if (trimmedOfSpacesAndTabs(m_query).isEmpty())
            return Content::Nothing;
        return Content::NothingFound;
    }
    // Stands before Busy, which works because submitCapture and recognizePhoto clear the summary
    // before they set m_isParsing. Drafts of an earlier parse stay in m_drafts during a new one,
    // hidden behind Busy.
    if (m_periodSummary)
        return Content::Summary;
    if (m_isParsing)
        return Content::Busy;
    if (!m_drafts.isEmpty())
        return Content::Reviewing;
    return Content::Examples;
}

void QuickPanelModel::setQuery(const QString &query)
{
    // An unchanged text starts no new search and keeps the current selection.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    if (m_mode == SpotlightSearchMode::Search)
        runLiveSearch();
}

void QuickPanelModel::submit()
{
    if (m_mode == SpotlightSearchMode::Search)
        submitSearch();
    else
        submitCapture();
}

void QuickPanelModel::clear()
{
    // In search mode this also empties the hits, by way of runLiveSearch. In add mode it makes a
    // running text parse miss its text, so parseTask discards the drafts.
    setQuery(QString());
    if (!m_drafts.isEmpty()) {
        m_drafts.clear();
        Q_EMIT draftsChanged();
    }
    m_summaryShown = false;
    setSummary(std::nullopt);
}

void QuickPanelModel::escape()
{
    if (m_services.close)
        m_services.close();
}

// ---- Search

void QuickPanelModel::runLiveSearch()
{
    // Every change of the query takes a new number, an emptied one too. If search 4 ends after
    // search 5 began, its number no longer matches and its hits are ignored.
    const quint64 generation = ++m_searchGeneration;
    // A ranked search outdated by the new number will not reset the flag itself, so Searching
    // would stay on without this.
    setSearching(false);
    const QString text = m_query.trimmed();
    if (text.isEmpty()) {
        setHits({});
        return;
    }
    // Full text needs at least one term; otherwise the raw text is matched by the title search.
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
    // Takes the turn from a live search still running, so that one cannot overwrite the ranked
    // hits.
    const quint64 generation = ++m_searchGeneration;
    setSearching(true);
    std::ignore = searchTask(m_services.search(text), generation, true);
}

// The search has already been asked for by the caller; this awaits it and applies the hits. `full`
// marks the ranked search, the one that turned m_isSearching on.
QCoro::Task<> QuickPanelModel::searchTask(QCoro::Task<QList<SearchHit>> searching, quint64 generation, bool full)
{
    QPointer<QuickPanelModel> self(this);
    QList<SearchHit> hits = co_await searching;
    // A newer search, or the panel's end, drops this one.
    if (!self || generation != m_searchGeneration)
        co_return;
    // Before the flag is reset, so that the end of Searching already finds the new hits.
    setHits(std::move(hits));
    if (full)
        setSearching(false);
}

void QuickPanelModel::setHits(QList<SearchHit> hits)
{
    m_hits = std::move(hits);
    Q_EMIT hitsChanged();
    setSelection(0);
    // content() depends on whether there are hits, so the state changes with them.
    Q_EMIT stateChanged();
}

void QuickPanelModel::setSelection(int index)
{
    // For 4 hits the range is 0 to 3, so index 9 gives 3. An empty list gives 0 without
    // std::clamp, whose bounds would be reversed.
    const int bounded = m_hits.isEmpty() ? 0 : std::clamp(index, 0, int(m_hits.size()) - 1);
    if (bounded == m_selection)
        return;
    m_selection = bounded;
    Q_EMIT selectionChanged();
}

void QuickPanelModel::moveSelection(int step)
{
    if (m_mode != SpotlightSearchMode::Search || m_hits.isEmpty() || step == 0)
        return;
    // Moves by one whatever the size of the step, and setSelection stops it at either end.
    setSelection(m_selection + (step < 0 ? -1 : 1));
}

void QuickPanelModel::openHit(int index)
{
    if (index < 0 || index >= m_hits.size())
        return;
    // Copied out of m_hits, so the handler's hit does not depend on the list staying as it is.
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
        // Makes a running parse or recognition outdated, so it cannot bring drafts back after the
        // empty submit.
        ++m_parseGeneration;
        setParsing(false);
        if (!m_drafts.isEmpty()) {
            m_drafts.clear();
            Q_EMIT draftsChanged();
        }
        m_summaryShown = false;
        setSummary(std::nullopt);
        return;
    }
    // One moment serves both period rules, so they agree on what today is even around midnight.
    const Date at = now();
    std::optional<Period> period;
    if (m_services.rules) {
        period = m_services.rules->summaryPeriod(text, at);
        // A bare date asks for its summary only while a summary is already shown.
        if (!period && m_summaryShown)
            period = m_services.rules->dateOnlyPeriod(text, at);
    }
    // A period without a summary service is treated as ordinary text and parsed.
    if (period && m_services.periodSummary) {
        // The summary takes the place of a running parse, so its number is outdated and Busy ended
        // here, because the outdated task will not do it.
        ++m_parseGeneration;
        setParsing(false);
        if (!m_drafts.isEmpty()) {
            m_drafts.clear();
            Q_EMIT draftsChanged();
        }
        m_summaryShown = true;
        setSummary(m_services.periodSummary(period->start, period->end));
        return;
    }
    // After this a bare date is parsed into drafts again, until another question brings up a
    // summary.
    m_summaryShown = false;
    setSummary(std::nullopt);
    if (!m_services.parse)
        return;
    // Must precede the call: a parse that finishes without suspending ends Busy within it, and
    // setting the flag afterwards would leave it on.
    setParsing(true);
    std::ignore = parseTask(text, ++m_parseGeneration);
}

// The text is taken by value, so the coroutine still has it to compare with the field after the
// await.
QCoro::Task<> QuickPanelModel::parseTask(QString text, quint64 generation)
{
    QPointer<QuickPanelModel> self(this);
    QCoro::Task<QList<CaptureDraft>> parsing = m_services.parse(text, now());
    QList<CaptureDraft> drafts = co_await parsing;
    if (!self || generation != m_parseGeneration)
        co_return;
    // The field was edited meanwhile: its drafts are not these.
    if (m_query.trimmed() != text) {
        // The generation matched, so ending Busy falls to this task.
        setParsing(false);
        co_return;
    }
    takeDrafts(std::move(drafts));
}

void QuickPanelModel::recognizePhoto(QImage image)
{
    if (m_mode != SpotlightSearchMode::Add || image.isNull() || !m_services.recognizeLines)
        return;
    m_summaryShown = false;
    setSummary(std::nullopt);
    setParsing(true);
    // Uses the parse counter, so whichever of a picture and a text was started last supplies the
    // drafts.
    std::ignore = photoTask(std::move(image), ++m_parseGeneration);
}

QCoro::Task<> QuickPanelModel::photoTask(QImage image, quint64 generation)
{
    QPointer<QuickPanelModel> self(this);
    QCoro::Task<QStringList> reading = m_services.recognizeLines(std::move(image));
    const QStringList lines = co_await reading;
    if (!self || generation != m_parseGeneration)
        co_return;
    // Stays empty without rules; takeDrafts still runs, which ends Busy and replaces the earlier
    // drafts.
    QList<CaptureDraft> drafts;
    if (m_services.rules)
        drafts = m_services.rules->draftsFromListLines(lines, now());
    takeDrafts(std::move(drafts));
}

void QuickPanelModel::takeDrafts(QList<CaptureDraft> drafts)
{
    if (m_services.resolveTarget) {
        for (CaptureDraft &draft : drafts)
            draft = m_services.resolveTarget(std::move(draft));
    }
    // Replaces the list as a whole. It is filled before Busy ends, so the panel moves from Busy to
    // Reviewing without showing the examples.
    m_drafts = std::move(drafts);
    Q_EMIT draftsChanged();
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
    // Clearing an absent summary is silent; anything else is signalled without comparing.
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

QString QuickPanelModel::parsingEngineLabel() const
{
    // The rules are assumed when no service names the engine.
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
    // Edits in place without draftsChanged, so the views are not told of a card's own change. An
    // unknown id changes nothing.
    for (CaptureDraft &kept : m_drafts) {
        if (kept.id == draft.id)
            kept = draft;
    }
}

void QuickPanelModel::removeDraft(const QUuid &id)
{
    // removeIf returns how many drafts went, so an unknown id sends no signal.
    if (m_drafts.removeIf([&id](const CaptureDraft &draft) { return draft.id == id; }) > 0)
        Q_EMIT draftsChanged();
}

// Leaves the query alone. During addAllDrafts it also stops the drafts not yet reached, since the
// loop looks each one up again.
void QuickPanelModel::dismissAllDrafts()
{
    if (m_drafts.isEmpty())
        return;
    m_drafts.clear();
    Q_EMIT draftsChanged();
}

void QuickPanelModel::addDraft(const QUuid &id)
{
    if (m_isAdding)
        return;
    const auto found = std::find_if(m_drafts.cbegin(), m_drafts.cend(), [&id](const CaptureDraft &d) { return d.id == id; });
    if (found == m_drafts.cend())
        return;
    // Set before the task starts, because an add that ends without suspending reaches finishAdds,
    // and its reset, inside the call.
    m_isAdding = true;
    Q_EMIT stateChanged();
    std::ignore = addOneTask(*found);
}

void QuickPanelModel::addAllDrafts()
{
    if (m_isAdding || m_drafts.isEmpty())
        return;
    m_isAdding = true;
    Q_EMIT stateChanged();
    // The list is passed by value, so edits and removals during the writes do not disturb the loop
    // over it.
    std::ignore = addAllTask(m_drafts);
}

// Works on its parameters alone, so a write can run to its end after the panel is gone. True means
// the item was saved.
QCoro::Task<bool> QuickPanelModel::attemptAdd(QuickPanelServices services, CaptureDraft draft)
{
    // Line breaks count as blank too: a title of line breaks names nothing.
    const QString title = draft.title.trimmed();
    // An untitled draft is refused before anything is written, and no capture event is recorded
    // for it.
    if (title.isEmpty()) {
        if (services.showError)
            services.showError(localized(u"У дела нет названия", u"The task has no title"));
        co_return false;
    }
    if (!services.createItem)
        co_return false;
    QCoro::Task<bool> creating = services.createItem(draft, title);
    const bool saved = co_await creating;
    // Failures are recorded as well as successes; the toast is for saved drafts.
    if (services.recordCaptureEvent)
        services.recordCaptureEvent(draft.kind, saved);
    if (saved && services.toastIfCreatedInHiddenList)
        services.toastIfCreatedInHiddenList(draft);
    co_return saved;
}

QCoro::Task<> QuickPanelModel::addOneTask(CaptureDraft draft)
{
    QPointer<QuickPanelModel> self(this);
    QCoro::Task<bool> adding = attemptAdd(m_services, draft);
    const bool saved = co_await adding;
    if (!self)
        co_return;
    // A failed add passes an empty list, so adding ends and the draft stays for another try.
    finishAdds(saved ? QList<QUuid>{draft.id} : QList<QUuid>());
}

QCoro::Task<> QuickPanelModel::addAllTask(QList<CaptureDraft> snapshot)
{
    QPointer<QuickPanelModel> self(this);
    // Copied because m_services goes with the panel, while the remaining drafts are still to be
    // written.
    const QuickPanelServices services = m_services;
    QList<QUuid> added;
    // Drafts are written one after another. With A, B and C, if B is dismissed and C edited while
    // A is being written, A and the edited C are written. Once the panel is gone, the rest are
    // written as the snapshot holds them.
    for (CaptureDraft draft : snapshot) {
        if (self) {
            // A draft dismissed meanwhile is not added; an edited one is added as it now reads.
            const auto current = std::find_if(m_drafts.cbegin(), m_drafts.cend(),
                                              [&draft](const CaptureDraft &d) { return d.id == draft.id; });
            if (current == m_drafts.cend())
                continue;
            draft = *current;
        }
        QCoro::Task<bool> adding = attemptAdd(services, draft);
        const bool saved = co_await adding;
        // A failure does not stop the loop; that draft is just not listed as added.
        if (saved)
            added.append(draft.id);
    }
    if (!self)
        co_return;
    finishAdds(added);
}

void QuickPanelModel::finishAdds(const QList<QUuid> &added)
{
    // Reset before the early return, so a failed add does not block later ones.
    m_isAdding = false;
    Q_EMIT stateChanged();
    if (added.isEmpty())
        return;
    // Matched by id, so failed drafts and those that came in meanwhile stay. If 2 of 3 were saved,
    // one remains and the panel stays open.
    m_drafts.removeIf([&added](const CaptureDraft &draft) { return added.contains(draft.id); });
    Q_EMIT draftsChanged();
    // The last step, since closing can end the panel.
    if (m_drafts.isEmpty() && m_services.close)
        m_services.close();
}

} // namespace talvor
