#pragma once

#include "capture/model/CaptureDictation.h"
#include "capture/model/DraftReview.h"
#include "capture/model/QuickAddManualForm.h"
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
    // The manual form beneath, shown while no drafts are under review.
    ManualFormServices manual;
    // The dictation service; none: no microphone.
    DictationSource *dictation = nullptr;
    // The settings where the Whisper model is downloaded, from the dictation engine note.
    std::function<void()> openSpeechModelSettings;
    const Clock *clock = nullptr;
    CivilCalendar calendar;
};

// The capture half of the quick-add palette, one per showing: the sentence typed, its parse
// into drafts (a text the parser makes nothing of becomes one reminder of the whole text),
// the drafts under review, and the manual form shown while there are none; one add runs at a
// time across the review and the form. Every change of the text empties the drafts; a parse whose
// text has left the field meanwhile is dropped. Main thread.
class QuickAddModel : public QObject {
    Q_OBJECT

public:
    explicit QuickAddModel(QuickAddServices services, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isParsing() const { return m_isParsing; }
    // Either add: of the drafts under review or of the manual form.
    bool isAdding() const { return m_review.isAdding() || m_manual.isAdding(); }
    // The parse button: text beyond spaces and tabs, and no parse or add running.
    bool canParse() const;
    // Return or the parse button.
    void parse();

    DraftReview &review() { return m_review; }
    const QList<CaptureDraft> &drafts() const { return m_review.drafts(); }
    QuickAddManualForm &manualForm() { return m_manual; }
    // The microphone: its text joins the field unparsed; its recordings are kept until the
    // drafts are all added.
    CaptureDictation &dictation() { return m_dictation; }
    bool isTranscribing() const { return m_dictation.state() == DictationSource::State::Transcribing; }
    void openSpeechModelSettings();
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
    QuickAddManualForm m_manual;
    CaptureDictation m_dictation;
};

} // namespace talvor
