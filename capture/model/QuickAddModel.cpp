/*
 * Carries typed or dictated text through a parse into the draft review. parse hands the trimmed
 * text to a coroutine, which checks after its await that the model still exists and the field
 * still holds that text, then fills in targets and passes the drafts to the review. Changes of the
 * review's adding state and of the dictation are forwarded as stateChanged. The review, form and
 * dictation are built from m_services, which must therefore stay declared before them.
 */
#include "capture/model/QuickAddModel.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"

#include <QPointer>

#include <tuple>

namespace talvor {

namespace {

// Adds that empty the list commit the dictations their drafts came from before the palette
// closes.
DraftAddServices withCommittedDictations(DraftAddServices adds, QuickAddModel *model)
{
    // The earlier callback is moved into the closure before the member is replaced. The plain
    // model pointer holds because the review that calls this is a member of the model. Committing
    // comes first, as the callback may close the palette.
    adds.finished = [model, finished = std::move(adds.finished)] {
        model->dictation().commitPending();
        if (finished)
            finished();
    };
    return adds;
}

} // namespace

QuickAddModel::QuickAddModel(QuickAddServices services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_review(withCommittedDictations(m_services.adds, this)),
      m_manual(m_services.manual, m_services.clock ? *m_services.clock : Clock::system(), m_services.calendar),
      m_dictation(m_services.dictation, {}, CaptureDictation::Purpose::FieldText)
{
    connect(&m_review, &DraftReview::addingChanged, this, &QuickAddModel::stateChanged);
    connect(&m_dictation, &CaptureDictation::changed, this, &QuickAddModel::stateChanged);
    connect(&m_dictation, &CaptureDictation::transcribed, this, [this](const QString &text) {
        // Dictated text is appended after a space: "buy milk" and "and bread" give "buy milk and
        // bread". Going through setText also clears the drafts of the old text.
        setText(m_text.isEmpty() ? text : m_text + u' ' + text);
    });
}

void QuickAddModel::setText(const QString &text)
{
    // Setting the same text again keeps the drafts under review.
    if (text == m_text)
        return;
    m_text = text;
    m_review.clear();
    Q_EMIT textChanged();
}

bool QuickAddModel::canParse() const
{
    return !m_isParsing && !isAdding() && !trimmedOfSpacesAndTabs(m_text).isEmpty();
}

void QuickAddModel::parse()
{
    if (!canParse() || !m_services.parse)
        return;
    setParsing(true);
    // The trimmed text is also what parseTask compares with the field afterwards, so a trailing
    // space typed meanwhile does not discard the result.
    std::ignore = parseTask(trimmedOfSpacesAndTabs(m_text));
}

QCoro::Task<> QuickAddModel::parseTask(QString text)
{
    QPointer<QuickAddModel> self(this);
    const Date now = (m_services.clock ? *m_services.clock : Clock::system()).now();
    QCoro::Task<QList<CaptureDraft>> parsing = m_services.parse(text, now);
    QList<CaptureDraft> drafts = co_await parsing;
    if (!self)
        co_return;
    // The field was edited meanwhile: its drafts are not these.
    if (trimmedOfSpacesAndTabs(m_text) != text) {
        setParsing(false);
        co_return;
    }
    if (drafts.isEmpty()) {
        CaptureDraft whole;
        whole.title = text;
        drafts.append(whole);
    }
    // Runs after the whole-text fallback, so that draft gets a target as well.
    if (m_services.resolveTarget) {
        for (CaptureDraft &draft : drafts)
            draft = m_services.resolveTarget(std::move(draft));
    }
    // The drafts are in place before the flag drops, so a listener to stateChanged already sees
    // them.
    m_review.setDrafts(std::move(drafts));
    setParsing(false);
}

void QuickAddModel::setParsing(bool parsing)
{
    if (parsing == m_isParsing)
        return;
    m_isParsing = parsing;
    Q_EMIT stateChanged();
}

QString QuickAddModel::reviewCaption() const
{
    const qsizetype count = m_review.drafts().size();
    if (count == 1)
        return localized(u"Проверьте и добавьте", u"Check and add");
    return localizedFormat(u"Распознано дел: %d", u"Recognized tasks: %d", {qint64(count)});
}

void QuickAddModel::openSpeechModelSettings()
{
    if (m_services.openSpeechModelSettings)
        m_services.openSpeechModelSettings();
}

} // namespace talvor
