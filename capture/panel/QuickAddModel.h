#pragma once

#include "capture/panel/DraftReview.h"
#include "core/Clock.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace talvor {

// What the quick-add palette asks of the program.
struct QuickAddServices {
    // Text to drafts, never failing.
    std::function<QCoro::Task<QList<CaptureDraft>>(QString text, Date now)> parse;
    // The target of a draft without one.
    std::function<CaptureDraft(CaptureDraft draft)> resolveTarget;
    // Writing accepted drafts; `finished` closes the palette.
    DraftAddServices adds;
    const Clock *clock = nullptr;
};

// The capture half of the quick-add palette, one per showing: the sentence typed, its parse
// into drafts (a text the parser makes nothing of becomes one reminder of the whole text),
// and the drafts under review. Every change of the text empties the drafts; a parse whose
// text has left the field meanwhile is dropped. Main thread.
class QuickAddModel : public QObject {
    Q_OBJECT

public:
    explicit QuickAddModel(QuickAddServices services, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isParsing() const { return m_isParsing; }
    // The parse button: text beyond spaces and tabs, and no parse or add running.
    bool canParse() const;
    // Return or the parse button.
    void parse();

    DraftReview &review() { return m_review; }
    const QList<CaptureDraft> &drafts() const { return m_review.drafts(); }
    // "Check and add" for one draft, else "Recognized tasks: N".
    QString reviewCaption() const;

Q_SIGNALS:
    void textChanged();
    // Parsing or adding started or ended.
    void stateChanged();

private:
    QCoro::Task<> parseTask(QString text);
    void setParsing(bool parsing);

    QuickAddServices m_services;
    QString m_text;
    bool m_isParsing = false;
    DraftReview m_review;
};

} // namespace talvor
