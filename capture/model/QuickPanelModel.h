#pragma once

#include "ai/engine/TextAIEngine.h"
#include "calendar/model/DaySummaries.h"
#include "capture/model/CaptureDictation.h"
#include "capture/model/DraftReview.h"
#include "capture/model/QuickPanelMode.h"
#include "capture/rules/CaptureDraft.h"
#include "text/search/SearchDoc.h"
#include "text/search/SearchTerms.h"
#include "core/Clock.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

class CaptureParser;

// What the quick panel asks of the program. Every service is called on the main thread.
struct QuickPanelServices {
    // The calendar model's searches: full text over terms, titles, and the ranked search.
    std::function<QCoro::Task<QList<SearchHit>>(SearchQuery query)> searchFullText;
    std::function<QCoro::Task<QList<SearchHit>>(QString text)> searchTitles;
    std::function<QCoro::Task<QList<SearchHit>>(QString text)> search;
    // Readies the searches when a panel opens in search mode, before the first key.
    std::function<void()> prepareSearch;
    // Text to drafts, never failing; the capture rules for period questions and list lines.
    std::function<QCoro::Task<QList<CaptureDraft>>(QString text, Date now)> parse;
    const CaptureParser *rules = nullptr;
    std::function<PeriodSummary(Date start, Date end)> periodSummary;
    std::function<QCoro::Task<QStringList>(QImage image)> recognizeLines;
    std::function<TextAIEngine()> parsingEngine;
    // The capture hand-off: the target of a draft without one, writing it, and what follows.
    std::function<CaptureDraft(CaptureDraft draft)> resolveTarget;
    std::function<QCoro::Task<bool>(CaptureDraft draft, QString title)> createItem;
    std::function<void(DraftKind kind, bool saved)> recordCaptureEvent;
    std::function<void(CaptureDraft draft)> toastIfCreatedInHiddenList;
    std::function<void(QString message)> showError;
    // The host: close the panel, show a hit or a summary in the calendar (both close it).
    std::function<void()> close;
    std::function<void(SearchHit hit)> openHit;
    std::function<void(PeriodSummary summary)> openSummary;
    // The settings where the Whisper model is downloaded, from the dictation engine note.
    std::function<void()> openSpeechModelSettings;
    // The dictation service (none: no dictation) and the code of the dictation language.
    DictationSource *dictation = nullptr;
    std::function<std::optional<QString>()> dictationLanguage;
    const Clock *clock = nullptr;
};

// The quick panel of the main window, one per showing. In search mode every change of the
// query searches the calendar's events and reminders (a newer search drops the result of an
// older one) and Return runs the ranked search; in add mode Return turns the text into drafts,
// or, for a question about a day or a week, into that period's summary, and a picture's
// lines into drafts. Drafts are edited in place and added one by one or all together; when
// adds empty the list, the panel closes. A dictation's text replaces the query and is
// submitted; its recording is kept until the drafts made of it are all added.
//
// Work started here is never cancelled: a parse, a recognition or an add that ends after the
// panel is gone changes nothing of it, and adds still write their items. A parse result counts
// only for the latest submit and while the field still holds its text. Main thread.
class QuickPanelModel : public QObject {
    Q_OBJECT

public:
    // What the area below the input bar shows.
    enum class Content { Nothing, Searching, Hits, NothingFound, Summary, Busy, Reviewing, DictationError, Examples };
    Q_ENUM(Content)

    // `startsDictation`: the panel was opened to dictate, and records at once.
    QuickPanelModel(QuickPanelServices services, QuickPanelMode mode, bool startsDictation = false,
                    QObject *parent = nullptr);

    QuickPanelMode mode() const { return m_mode; }
    Content content() const;

    const QString &query() const { return m_query; }
    // Searches at once in search mode; in add mode only stores the text.
    void setQuery(const QString &query);
    // Return in the field.
    void submit();
    // Empties the field, the drafts and the summary.
    void clear();
    // Escape: drops a running recording, else closes the panel.
    void escape();
    CaptureDictation &dictation() { return m_dictation; }

    // --- Search ---------------------------------------------------------------------------
    const QList<SearchHit> &hits() const { return m_hits; }
    int selection() const { return m_selection; }
    void setSelection(int index);
    // Up (-1) or down (+1) within the hits, only in search mode.
    void moveSelection(int step);
    bool isSearching() const { return m_isSearching; }
    void openHit(int index);

    // --- Capture ----------------------------------------------------------------------------
    const QList<CaptureDraft> &drafts() const { return m_review.drafts(); }
    const std::optional<PeriodSummary> &periodSummary() const { return m_periodSummary; }
    bool isParsing() const { return m_isParsing; }
    // The dictation service turns a recording into text.
    bool isTranscribing() const { return m_dictation.state() == DictationSource::State::Transcribing; }
    bool isAdding() const { return m_review.isAdding(); }
    // The drafts of the lines on a picture; the field keeps its text.
    void recognizePhoto(QImage image);
    void openSummary();
    // The engine note's link to the speech model's settings.
    void openSpeechModelSettings();
    // The engine that parses typed text, as the examples name it.
    QString parsingEngineLabel() const;
    static QString examplesText();

    // A card's edit: the draft with that id takes its place.
    void updateDraft(const CaptureDraft &draft);
    void addDraft(const QUuid &id);
    void addAllDrafts();
    void removeDraft(const QUuid &id);
    void dismissAllDrafts();

Q_SIGNALS:
    void queryChanged();
    void hitsChanged();
    void selectionChanged();
    // The list changed as a whole (parsed, added, removed); not for a card's own edits.
    void draftsChanged();
    // Searching, parsing, adding or the summary changed.
    void stateChanged();

private:
    void runLiveSearch();
    void submitSearch();
    void submitCapture();
    QCoro::Task<> searchTask(QCoro::Task<QList<SearchHit>> searching, quint64 generation, bool full);
    QCoro::Task<> parseTask(QString text, quint64 generation);
    QCoro::Task<> photoTask(QImage image, quint64 generation);
    void takeDrafts(QList<CaptureDraft> drafts);
    void setHits(QList<SearchHit> hits);
    void setSearching(bool searching);
    void setParsing(bool parsing);
    void setSummary(std::optional<PeriodSummary> summary);
    Date now() const;

    QuickPanelServices m_services;
    const QuickPanelMode m_mode;
    QString m_query;
    QList<SearchHit> m_hits;
    int m_selection = 0;
    bool m_isSearching = false;
    quint64 m_searchGeneration = 0;
    DraftReview m_review;
    std::optional<PeriodSummary> m_periodSummary;
    bool m_summaryShown = false;
    bool m_isParsing = false;
    quint64 m_parseGeneration = 0;
    CaptureDictation m_dictation;
};

} // namespace talvor
