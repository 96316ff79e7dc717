/*
 * Builds the meeting panel (header, scrolling column, footer) and keeps it in step with the
 * transcriber. A change in the transcriber or in the task sends runs `refresh`, which asks
 * TranscriptionPanelRules for the view, swaps the page at the top of the column if the view
 * differs, then updates texts and visibility in place. Buttons mostly call straight into the
 * transcriber and leave it to that signal to bring the panel up to date. The engine line, the
 * conflict box and the error line stay below whichever page is shown. Optional hooks in
 * `m_services` are tested before they are called.
 */
#include "voice/view/TranscriptionPanel.h"

#include "voice/meeting/MeetingTranscriber.h"
#include "voice/view/PanelPieces.h"
#include "voice/view/TranscriptReview.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TintedPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using State = MeetingTranscriber::State;
using SystemAudioStatus = MeetingTranscriber::SystemAudioStatus;
namespace P = PanelPieces;

// A round tint behind the recording view's symbol.
class RecordingMark : public QWidget {
public:
    // The fixed square size matters to `paintEvent`: it draws an ellipse into the whole rect,
    // which is a circle only while width and height are equal. The symbol is a child widget, so it
    // paints above the tint.
    explicit RecordingMark(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(96, 96);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *wave = new SymbolView(u"waveform"_s, 34, this);
        wave->setTint(ShellColors::red);
        layout->addWidget(wave, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::red, 0.15));
        painter.drawEllipse(rect());
    }
};

// Shared by the building of the processing page and its later updates, so both choose the words by
// the same rule.
QString processingText(bool modelLoading)
{
    return modelLoading ? localized(u"Подготовка модели…", u"Preparing model…")
                        : localized(u"Распознавание и разметка спикеров…", u"Transcribing and labelling speakers…");
}

} // namespace

// `m_sends` is made from the member `m_services`, as the parameter `services` has already been
// moved from. Members are initialised in the order of their declaration, so `m_services` has to be
// declared ahead of `m_sends`. The transcriber is kept by reference and must outlive the panel.
TranscriptionPanel::TranscriptionPanel(MeetingTranscriber &transcriber, TranscriptionPanelServices services,
                                       QString eventTitle, std::function<void()> onClose,
                                       std::function<void()> onMinimize, QWidget *parent)
    : QWidget(parent), m_transcriber(transcriber), m_services(std::move(services)), m_eventTitle(std::move(eventTitle)),
      m_onClose(std::move(onClose)), m_onMinimize(std::move(onMinimize)), m_sends(m_services.sendToReminders)
{
    setObjectName(u"transcription.panel"_s);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(18, 18, 18, 18);
    frame->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // Only the heading falls back to "Meeting" for an empty title; `m_eventTitle` itself stays
    // empty and goes on like that to the footer and to the recording.
    header->addWidget(P::label(u"waveform"_s, m_eventTitle.isEmpty() ? localized(u"Встреча", u"Meeting") : m_eventTitle,
                               P::headline, this, 1.0, std::nullopt, QFont::DemiBold, false),
                      1);
    // The tint is handed over as a function of the palette, not as a fixed colour.
    const auto secondary = [](const QPalette &palette) { return ShellColors::secondaryText(palette); };
    m_minimize = new SymbolButton(u"chevron.down.circle.fill"_s, 18, this);
    m_minimize->setObjectName(u"transcription.minimize"_s);
    m_minimize->setTint(secondary);
    m_minimize->setToolTip(localized(u"Свернуть (запись продолжится)", u"Minimize (recording continues)"));
    m_minimize->setAccessibleName(m_minimize->toolTip());
    connect(m_minimize, &SymbolButton::clicked, this, [this] {
        if (m_onMinimize)
            m_onMinimize();
    });
    auto *closeButton = new SymbolButton(u"xmark.circle.fill"_s, 18, this);
    closeButton->setObjectName(u"transcription.close"_s);
    closeButton->setTint(secondary);
    closeButton->setToolTip(localized(u"Закрыть", u"Close"));
    closeButton->setAccessibleName(closeButton->toolTip());
    // Goes through `close`, which may only minimize the panel, depending on what the transcriber
    // is doing.
    connect(closeButton, &SymbolButton::clicked, this, &TranscriptionPanel::close);
    header->addWidget(m_minimize);
    header->addWidget(closeButton);
    frame->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"transcription.scroll"_s);
    // The content takes the viewport's width, which is why the horizontal scroll bar can stay off.
    // The header and the footer are laid out outside the scroll area and keep their place while
    // the content scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scrollContent = new QWidget;
    m_scrollContent->setAutoFillBackground(false);
    m_contentColumn = new QVBoxLayout(m_scrollContent);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(14);
    // Created once and without text: `updateLines` fills and shows these three as needed, and they
    // survive each change of the state view, which is inserted above them.
    m_engineLine = P::text(QString(), P::caption, m_scrollContent, ShellLabel::secondary);
    m_engineLine->setObjectName(u"transcription.engine"_s);
    m_conflictBox = buildConflictBox(m_scrollContent);
    m_errorLine = P::text(QString(), P::callout, m_scrollContent);
    m_errorLine->setObjectName(u"transcription.error"_s);
    m_errorLine->setWordWrap(true);
    m_contentColumn->addWidget(m_engineLine);
    m_contentColumn->addWidget(m_conflictBox);
    m_contentColumn->addWidget(m_errorLine);
    // Under a transcript, which takes no more room than it needs; the centred views fill it.
    m_contentColumn->addStretch(0);
    // The scroll area takes ownership of the content here and also switches its autoFillBackground
    // on, so the property has to be cleared after this call; clearing it before is not enough.
    m_scroll->setWidget(m_scrollContent);
    // On the card's glass, not on a fill of its own.
    m_scrollContent->setAutoFillBackground(false);
    frame->addWidget(m_scroll, 1);

    // The divider and the footer share one container, so a single `setVisible` in `refresh` takes
    // both away.
    m_footerArea = new QWidget(this);
    auto *footerColumn = new QVBoxLayout(m_footerArea);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(10);
    footerColumn->addWidget(new Divider(Qt::Horizontal, 0.12, m_footerArea));
    // The callback holds a QPointer because it is kept by the footer and may be called when the
    // panel has already begun to go.
    m_footer = new TranscriptReviewFooter(
        m_transcriber, m_eventTitle,
        [self = QPointer<TranscriptionPanel>(this)] {
            if (!self)
                return;
            // The notes come up before the panel closes. Without a `showNotes` hook the panel just
            // closes.
            if (self->m_services.showNotes)
                self->m_services.showNotes();
            self->close();
        },
        m_footerArea);
    footerColumn->addWidget(m_footer);
    frame->addWidget(m_footerArea);

    connect(&m_transcriber, &MeetingTranscriber::changed, this, &TranscriptionPanel::refresh);
    connect(&m_sends, &TranscriptTaskSends::changed, this, &TranscriptionPanel::refresh);
    // Loading of the speech model is not announced through the transcriber's signal, so it gets
    // its own callback. That one runs `updateStateView` alone, since the model affects the
    // processing text and not the choice of view.
    if (m_services.followSpeechModel)
        m_services.followSpeechModel(this, [this] { updateStateView(); });
    // `rebuildStateView` builds whatever `m_view` says, so the view is set first. The `refresh`
    // that follows normally finds it unchanged and only fills in the texts, footer and buttons,
    // with no second build.
    m_view = TranscriptionPanelRules::viewFor(m_transcriber);
    rebuildStateView();
    refresh();
    // Every opening looks for unfinished recordings again.
    QTimer::singleShot(0, this, [this] { m_transcriber.refreshRecoveryCandidate(); });
}

TranscriptionPanel::~TranscriptionPanel() = default;

// Closes for good only if the rules say that closing resets the transcriber. Otherwise the panel
// is minimized and the transcriber is left untouched, so its work goes on.
void TranscriptionPanel::close()
{
    if (!TranscriptionPanelRules::closeResets(m_transcriber)) {
        if (m_onMinimize)
            m_onMinimize();
        return;
    }
    // The coroutine can outlast this call, so what it needs comes in as parameters, which the
    // coroutine frame keeps; captures would die with the temporary lambda. The QPointer turns null
    // if the panel is deleted during the reset, and then `m_onClose` is not called.
    [](QPointer<TranscriptionPanel> self, MeetingTranscriber &transcriber) -> QCoro::Task<> {
        // The result of the reset is not looked at: the panel closes whether it is true or false.
        QCoro::Task<bool> resetting = transcriber.reset();
        co_await resetting;
        if (self && self->m_onClose)
            self->m_onClose();
    }(QPointer<TranscriptionPanel>(this), m_transcriber);
}

// The one place that brings the whole panel up to date. It can run as often as the signals arrive,
// because it derives everything from the transcriber's current state and keeps the page as long as
// the view is the same.
void TranscriptionPanel::refresh()
{
    const View view = TranscriptionPanelRules::viewFor(m_transcriber);
    // Rebuilding only on a change keeps the widgets, and with them focus and selection, through
    // frequent signals. During a recording, for example, the view stays Recording and just the
    // elapsed time is rewritten.
    if (view != m_view) {
        m_view = view;
        rebuildStateView();
    }
    updateStateView();
    updateLines();
    const bool footer = TranscriptionPanelRules::showsFooter(m_transcriber);
    m_footerArea->setVisible(footer);
    if (footer)
        m_footer->refresh();
    m_minimize->setVisible(TranscriptionPanelRules::showsMinimize(m_transcriber));
}

// Replaces the page with a new one for the current `m_view`, even if the view is the same, which
// is how a page whose layout depends on data gets renewed. It does not fill in texts that
// `updateStateView` writes.
void TranscriptionPanel::rebuildStateView()
{
    // The view may go while one of its buttons is being clicked: it is deleted once the click
    // has returned.
    if (QWidget *previous = m_stateView.data()) {
        // The old page is hidden and detached at once, so it takes no room beside its successor
        // during the time it still exists. Hiding comes before `setParent(nullptr)`, which turns
        // it into a parentless widget.
        previous->hide();
        m_contentColumn->removeWidget(previous);
        previous->setParent(nullptr);
        previous->deleteLater();
    }
    // These point into the page just removed, which is still alive until the event loop deletes
    // it, and each page sets only its own. `buildRecording` also relies on this: with system audio
    // off it leaves `m_systemAudioLine` alone, and an old pointer would put the previous line into
    // the new page.
    m_elapsed = nullptr;
    m_systemAudioLine = nullptr;
    m_processingText = nullptr;
    m_review = nullptr;
    m_stateView = buildStateView(m_view);
    // The spacer at the end of the column has stretch 0. With stretch 1 a centred page takes all
    // the spare height and can centre itself in it; with 0 a transcript keeps to its own height
    // and the spacer takes the rest.
    m_contentColumn->insertWidget(0, m_stateView, m_view == View::Transcript ? 0 : 1);
}

// The transcript gets a widget of its own, remembered in `m_review` so that later updates reach
// it. The other views are pages made by `buildCentred`.
QWidget *TranscriptionPanel::buildStateView(View view)
{
    if (view == View::Transcript) {
        m_review = new TranscriptReview(
            m_transcriber, m_sends, m_services.searchContacts,
            [this] {
                if (m_services.loadContacts)
                    m_services.loadContacts();
            },
            m_scrollContent);
        m_review->setObjectName(u"transcription.review"_s);
        return m_review;
    }
    return buildCentred(view, m_scrollContent);
}

// Centres each page vertically by a stretch above and a stretch below the content, which the
// single builders have to add themselves.
QWidget *TranscriptionPanel::buildCentred(View view, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Lays out a whole waiting page, from stretch to stretch, and returns its label for a caller
    // that wants to change the words later. It captures locals by reference, so it must not be
    // kept beyond this function.
    const auto progress = [&](const QString &objectName, const QString &words) {
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(P::spinner(page), 0, Qt::AlignHCenter);
        ShellLabel *label = P::centred(words, P::callout, ShellLabel::secondary, page);
        label->setObjectName(objectName);
        column->addWidget(label);
        column->addStretch(1);
        return label;
    };
    switch (view) {
    case View::Checking:
        page->setObjectName(u"transcription.checking"_s);
        progress(u"transcription.checking.text"_s,
                 localized(u"Проверяю незавершённые записи…", u"Checking unfinished recordings…"));
        break;
    case View::Preparing:
        page->setObjectName(u"transcription.preparing"_s);
        progress(u"transcription.preparing.text"_s, localized(u"Подготовка записи…", u"Preparing recording…"));
        break;
    case View::Processing:
        page->setObjectName(u"transcription.processing"_s);
        // Of the waiting pages this one alone keeps its label, since its words switch between
        // preparing the model and transcribing while the page stays up. Without a
        // `speechModelLoading` hook the model counts as loaded.
        m_processingText = progress(u"transcription.processing.text"_s,
                                    processingText(m_services.speechModelLoading && m_services.speechModelLoading()));
        break;
    case View::Recovery:
        page->setObjectName(u"transcription.recovery"_s);
        buildRecovery(column, page);
        break;
    case View::Start:
        page->setObjectName(u"transcription.start"_s);
        buildStart(column, page);
        break;
    case View::Recording:
        page->setObjectName(u"transcription.recording"_s);
        buildRecording(column, page);
        break;
    // `buildStateView` handles this view before coming here; the case keeps the switch complete.
    case View::Transcript:
        break;
    }
    return page;
}

// Needs a candidate to be present: the optional is dereferenced without a test, so this page may
// be built only while the transcriber has a recording to offer.
void TranscriptionPanel::buildRecovery(QVBoxLayout *column, QWidget *page)
{
    // What is shown is remembered, so that `updateStateView` can notice a different candidate and
    // rebuild the page.
    m_shownCandidate = m_transcriber.recoveryCandidate();
    const MeetingTranscriber::RecoveryCandidate candidate = *m_shownCandidate;
    column->setSpacing(14);
    column->addStretch(1);
    auto *mark = new SymbolView(u"waveform.badge.exclamationmark"_s, 48, page);
    mark->setTint(ShellColors::orange);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(P::centred(localized(u"Найдена незавершённая запись", u"An unfinished recording was found"),
                                 P::headline, 1.0, page));
    ShellLabel *title = P::centred(candidate.title.isEmpty() ? localized(u"Без названия", u"Untitled") : candidate.title,
                                   P::callout, 1.0, page);
    title->setObjectName(u"transcription.recovery.title"_s);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    column->addWidget(title);
    ShellLabel *minutes = P::centred(TranscriptionPanelRules::recoveryDurationText(candidate.duration), P::callout,
                                     ShellLabel::secondary, page);
    minutes->setObjectName(u"transcription.recovery.minutes"_s);
    column->addWidget(P::bounded(minutes, 360));
    if (candidate.hasSystemAudio)
        column->addWidget(P::label(u"speaker.wave.2"_s, localized(u"Микрофон + системный звук", u"Microphone + system audio"),
                                   P::caption, page, ShellLabel::secondary, std::nullopt, QFont::Normal, false),
                          0, Qt::AlignHCenter);
    // A text that is present but empty counts as not recognised: for "" the box is left out and
    // the button offers to recover and transcribe, while "Hello" shows the box and offers to
    // recover the text.
    const bool recognised = candidate.pendingText && !candidate.pendingText->isEmpty();
    if (recognised) {
        auto *box = new TintedPanel(0.05, TintedPanel::Outline::None, page);
        box->setObjectName(u"transcription.recovery.text"_s);
        box->setMaximumWidth(360);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(10, 10, 10, 10);
        inside->setSpacing(4);
        inside->addWidget(P::label(u"text.quote"_s,
                                   localized(u"Текст уже распознан — считать заново не нужно",
                                             u"The text was already recognized — no need to transcribe again"),
                                   P::caption, box, ShellLabel::secondary, std::nullopt, QFont::Medium));
        ShellLabel *text = P::text(*candidate.pendingText, P::callout, box);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Limits the preview to four lines: with a line spacing of 17 pixels, for example, it gets
        // at most 68, so a long text cannot push the buttons far down.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4);
        inside->addWidget(text);
        column->addWidget(P::bounded(box, 360));
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // Only the wording depends on `recognised`; both cases make the same call to the transcriber.
    QPushButton *recover = P::button(
        u"arrow.clockwise.circle"_s,
        recognised ? localized(u"Восстановить текст", u"Recover text")
                   : localized(u"Восстановить и расшифровать", u"Recover & transcribe"),
        page, true);
    recover->setObjectName(u"transcription.recovery.recover"_s);
    connect(recover, &QPushButton::clicked, this, [this] { m_transcriber.recoverAndTranscribe(); });
    QPushButton *discard = P::button(u"trash"_s, localized(u"Удалить запись", u"Delete recording"), page);
    discard->setObjectName(u"transcription.recovery.discard"_s);
    // The red is fitted to the button's own fill through `readableOn`, and the icon is made again
    // in the resulting colour so that symbol and text match.
    QPalette red = discard->palette();
    red.setColor(QPalette::ButtonText, ShellColors::readableOn(ShellColors::red, red.color(QPalette::Button)));
    discard->setPalette(red);
    discard->setIcon(SymbolIcon::icon(u"trash"_s, red.color(QPalette::ButtonText)));
    connect(discard, &QPushButton::clicked, this, &TranscriptionPanel::discardOffered);
    buttons->addWidget(recover);
    buttons->addWidget(discard);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(P::bounded(P::centred(localized(u"Удаление необратимо. После успешной расшифровки временное аудио удалится "
                                           u"автоматически.",
                                           u"Deletion cannot be undone. Temporary audio is removed automatically after "
                                           u"successful transcription."),
                                 P::caption2, P::tertiary, page),
                                 370));
    column->addStretch(1);
}

// Asks through the `confirmDiscard` hook and discards on a yes; a no ends the coroutine with the
// recording kept. The panel may go while the question is open, so the coroutine works on the
// transcriber and its own copy of the hook and never touches `this`.
void TranscriptionPanel::discardOffered()
{
    // Up to two hours of audio: the user is asked first.
    [](MeetingTranscriber &transcriber, std::function<QCoro::Task<bool>()> confirm) -> QCoro::Task<> {
        // Without a hook nobody is asked and the recording is discarded right away.
        if (confirm) {
            QCoro::Task<bool> asking = confirm();
            const bool confirmed = co_await asking;
            if (!confirmed)
                co_return;
        }
        QCoro::Task<> discarding = transcriber.discardRecovery();
        co_await discarding;
    }(m_transcriber, m_services.confirmDiscard);
}

// The choices on this page are written to the transcriber as they are made, not gathered on start,
// so they persist when the page is rebuilt. `updateStateView` does nothing for this view: what is
// read here holds until the next rebuild.
void TranscriptionPanel::buildStart(QVBoxLayout *column, QWidget *page)
{
    column->setSpacing(14);
    column->addStretch(1);
    auto *mark = new SymbolView(u"mic.circle"_s, 52, page);
    mark->setTone(SymbolView::Tone::Secondary);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(P::bounded(P::centred(localized(u"Запишите встречу — расшифровка и спикеры появятся здесь, затем сохраним в "
                                           u"заметку.",
                                           u"Record the meeting — the transcript and speakers appear here, then save "
                                           u"to a note."),
                                 P::callout, ShellLabel::secondary, page),
                                 320));
    column->addWidget(P::centred(localized(u"Для созвонов на колонках лучше наушники, чтобы голос собеседника не двоился.",
                                           u"For calls on speakers, headphones help avoid doubling the other voice."),
                                 P::caption, P::tertiary, page));
    auto *speakersRow = new QHBoxLayout;
    speakersRow->addStretch(1);
    speakersRow->addWidget(P::text(localized(u"Спикеров", u"Speakers"), P::callout, page));
    QComboBox *speakers = speakerCountMenu(page);
    speakers->setObjectName(u"transcription.start.speakers"_s);
    speakers->setFixedWidth(220 - 70);
    showSpeakerCount(speakers, m_transcriber.transcript().speakerCount());
    // The row number doubles as the count: row 0 means no fixed number and is stored as nullopt,
    // row 3 is stored as 3. The menu's rows have to keep that order. `activated` comes only from
    // the user's choice, so showing the stored count does not write it back.
    connect(speakers, &QComboBox::activated, this, [this](int index) {
        m_transcriber.transcript().setSpeakerCount(index == 0 ? std::nullopt : std::optional<qint64>(index));
    });
    speakersRow->addWidget(speakers);
    speakersRow->addStretch(1);
    column->addLayout(speakersRow);
    auto *system = new QCheckBox(localized(u"Писать звук системы (созвоны)", u"Capture system audio (calls)"), page);
    system->setObjectName(u"transcription.start.systemAudio"_s);
    QFont small = system->font();
    small.setPixelSize(12);
    system->setFont(small);
    // Set before `toggled` is connected, because `setChecked` emits that signal too and would
    // write the value straight back.
    system->setChecked(m_transcriber.includeSystemAudio());
    connect(system, &QCheckBox::toggled, this, [this](bool on) { m_transcriber.setIncludeSystemAudio(on); });
    column->addWidget(system, 0, Qt::AlignHCenter);
    column->addWidget(P::bounded(P::centred(localized(u"Во время записи через PulseAudio или PipeWire захватывается весь звук "
                                           u"компьютера без изображения экрана. Максимум — 2 часа.",
                                           u"All of the computer's sound is captured through PulseAudio or PipeWire "
                                           u"while recording; the screen is not recorded. Maximum: 2 hours."),
                                 P::caption2, P::tertiary, page),
                                 330));
    // Asked once per build, which is why the button in this row has to rebuild the page itself.
    if (m_services.microphoneDeclined && m_services.microphoneDeclined())
        column->addWidget(buildMicrophoneDeclined(page), 0, Qt::AlignHCenter);
    QPushButton *start = P::button(u"record.circle"_s, localized(u"Начать запись", u"Start recording"), page, true);
    start->setObjectName(u"transcription.start.record"_s);
    QFont startFont = start->font();
    startFont.setPixelSize(14);
    start->setFont(startFont);
    // Passes the title as it was given, empty included, not the heading's fallback.
    connect(start, &QPushButton::clicked, this, [this] { m_transcriber.startMeetingRecording(m_eventTitle); });
    column->addWidget(start, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Makes the row with the warning and the button for allowing the microphone; the caller decides
// whether it is needed.
QWidget *TranscriptionPanel::buildMicrophoneDeclined(QWidget *page)
{
    auto *row = new QWidget(page);
    row->setObjectName(u"transcription.start.microphoneDeclined"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(P::label(u"exclamationmark.triangle"_s,
                               localized(u"Вы запретили Talvor доступ к микрофону.",
                                         u"You declined Talvor's access to the microphone."),
                               P::caption, row, 1.0,
                               ShellColors::readableOn(ShellColors::orange, page->palette().color(QPalette::Window)),
                               QFont::Normal, false));
    QPushButton *allow = P::button(u"mic.fill"_s, localized(u"Разрешить микрофон", u"Allow microphone"), row);
    allow->setObjectName(u"transcription.start.allowMicrophone"_s);
    // Rebuilding asks `microphoneDeclined` again: the row disappears if the answer is now no and
    // comes back if it is still yes. The rebuild removes the page this very button sits on, which
    // works because the old page is deleted later and not during the click.
    connect(allow, &QPushButton::clicked, this, [this] {
        if (m_services.allowMicrophone)
            m_services.allowMicrophone();
        rebuildStateView();
    });
    layout->addWidget(allow);
    return row;
}

// Lays out the recording page around two parts that change: the elapsed time, created empty and
// filled by `updateStateView`, and the line about system sound, chosen here from the current
// status.
void TranscriptionPanel::buildRecording(QVBoxLayout *column, QWidget *page)
{
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new RecordingMark(page), 0, Qt::AlignHCenter);
    m_elapsed = P::text(QString(), 22, page, 1.0, QFont::DemiBold);
    m_elapsed->setObjectName(u"transcription.recording.elapsed"_s);
    // Digits of equal width keep the centred time from shifting sideways as it counts.
    QFont mono = m_elapsed->font();
    mono.setFamilies({u"monospace"_s});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(22);
    m_elapsed->setFont(mono);
    column->addWidget(m_elapsed, 0, Qt::AlignHCenter);
    column->addWidget(P::centred(localized(u"Идёт запись…", u"Recording…"), P::callout, ShellLabel::secondary, page));
    // Capturing and Unavailable each get a line; Off gets none and leaves `m_systemAudioLine`
    // null, which the code below and `updateStateView` read as "no line".
    const SystemAudioStatus status = m_transcriber.systemAudioStatus();
    if (status == SystemAudioStatus::Capturing) {
        m_systemAudioLine = P::label(u"speaker.wave.2"_s, localized(u"+ системный звук", u"+ system audio"), P::caption,
                                     page, 1.0, ShellColors::readableOn(ShellColors::green, page->palette().color(QPalette::Window)),
                                     QFont::Normal, false);
    } else if (status == SystemAudioStatus::Unavailable) {
        m_systemAudioLine = P::label(u"exclamationmark.triangle"_s,
                                     localized(u"Системный звук недоступен — пишу только микрофон (проверьте вывод "
                                               u"PulseAudio или PipeWire)",
                                               u"System audio unavailable — mic only (check the PulseAudio or "
                                               u"PipeWire output)"),
                                     P::caption, page, 1.0,
                                     ShellColors::readableOn(ShellColors::orange, page->palette().color(QPalette::Window)));
    }
    if (m_systemAudioLine) {
        m_systemAudioLine->setObjectName(u"transcription.recording.systemAudio"_s);
        // The short note is centred at its own width, while the long warning is held to 420
        // pixels.
        if (status == SystemAudioStatus::Capturing)
            column->addWidget(m_systemAudioLine, 0, Qt::AlignHCenter);
        else
            column->addWidget(P::bounded(m_systemAudioLine, 420));
    }
    QPushButton *stop = P::button(u"stop.circle"_s, localized(u"Остановить и расшифровать", u"Stop & transcribe"), page,
                                  true, ShellColors::red);
    stop->setObjectName(u"transcription.recording.stop"_s);
    connect(stop, &QPushButton::clicked, this, [this] { m_transcriber.stopMeetingRecording(); });
    column->addWidget(stop, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Updates the current page without replacing it where possible, and rebuilds where its layout
// depends on the data. `rebuildStateView` does not call back into this function, so the two cannot
// loop.
void TranscriptionPanel::updateStateView()
{
    switch (m_view) {
    case View::Recording:
        // Negative times are shown as zero: -0.3 becomes 0.0 before it is formatted.
        if (m_elapsed)
            m_elapsed->setText(formatMinutesSeconds(std::max(0.0, m_transcriber.elapsed())));
        // The system sound's line is chosen as the recording starts; a later change rebuilds.
        if (bool(m_systemAudioLine) != (m_transcriber.systemAudioStatus() != SystemAudioStatus::Off))
            rebuildStateView();
        break;
    case View::Processing:
        if (m_processingText)
            m_processingText->setText(processingText(m_services.speechModelLoading && m_services.speechModelLoading()));
        break;
    case View::Recovery:
        // Covers a candidate that changes while the view remains Recovery, which `refresh` alone
        // would not notice. The rebuild stores the new candidate, so the next comparison is equal
        // again.
        if (m_transcriber.recoveryCandidate() != m_shownCandidate)
            rebuildStateView();
        break;
    case View::Transcript:
        if (m_review)
            m_review->refresh();
        break;
    // These pages show nothing that changes while they are up.
    case View::Checking:
    case View::Preparing:
    case View::Start:
        break;
    }
}

// Built once with the panel, whether or not there is a conflict; `updateLines` shows and hides it.
// Both buttons only start a resolution in the transcript, and the box goes when the transcript no
// longer reports a conflict.
QWidget *TranscriptionPanel::buildConflictBox(QWidget *parent)
{
    auto *box = new TintedPanel(ShellColors::withOpacity(ShellColors::orange, 0.12), parent);
    box->setObjectName(u"transcription.conflict"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    column->addWidget(P::label(u"exclamationmark.triangle.fill"_s,
                               localized(u"Заметку изменили вручную — автообновление остановлено",
                                         u"The note was edited manually — auto-update is paused"),
                               12, box, 1.0, ShellColors::readableOn(ShellColors::orange, box->palette().color(QPalette::Window)),
                               QFont::DemiBold));
    ShellLabel *explanation = P::text(localized(u"Ваша правка в заметке цела, свежая расшифровка — здесь. Выберите, что "
                                                u"оставить.",
                                                u"Your edit in the note is intact and the fresh transcript is here. "
                                                u"Choose what to keep."),
                                      P::caption, box, ShellLabel::secondary);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    QPushButton *separately =
        P::button(u"doc.on.doc"_s, localized(u"Сохранить расшифровку отдельно", u"Save transcript separately"), box, true);
    separately->setObjectName(u"transcription.conflict.separately"_s);
    connect(separately, &QPushButton::clicked, this, [this] { m_transcriber.transcript().saveTranscriptSeparately(); });
    QPushButton *overwrite =
        P::button(u"arrow.uturn.down"_s, localized(u"Перезаписать заметку", u"Overwrite the note"), box);
    overwrite->setObjectName(u"transcription.conflict.overwrite"_s);
    connect(overwrite, &QPushButton::clicked, this, [this] { m_transcriber.transcript().overwriteNote(); });
    m_conflictSpinner = P::spinner(box);
    controls->addWidget(separately);
    controls->addWidget(overwrite);
    controls->addWidget(m_conflictSpinner);
    controls->addStretch(1);
    column->addLayout(controls);
    // Collected so that `updateLines` can disable both choices together.
    m_conflictControls = {separately, overwrite};
    return box;
}

// Sets the lines below the state view, whichever view is up: their visibility follows from the
// transcript and the last error, not from `m_view`.
void TranscriptionPanel::updateLines()
{
    const QString transcript = m_transcriber.transcript().transcriptText();
    // Shown only if there is a transcript and a hook to describe it, so the test below also guards
    // the call to `engineLabel`. It uses `isVisibleTo` because `isVisible` stays false until the
    // panel itself is on screen, and the first refresh runs in the constructor, before that.
    m_engineLine->setVisible(!transcript.isEmpty() && m_services.engineLabel);
    if (m_engineLine->isVisibleTo(m_scrollContent))
        m_engineLine->setText(m_services.engineLabel(transcript));
    m_conflictBox->setVisible(m_transcriber.transcript().generatedSyncConflict());
    // While one resolution is running neither button can be pressed, so a second one, perhaps the
    // opposite choice, cannot be started from here; the spinner shows for the same time.
    const bool resolving = m_transcriber.transcript().conflictResolutionInFlight();
    for (QWidget *control : std::as_const(m_conflictControls))
        control->setEnabled(!resolving);
    m_conflictSpinner->setVisible(resolving);
    // Worked out anew at each refresh, so the colour follows a palette that has changed since the
    // panel was built.
    m_errorLine->setBaseColor(ShellColors::readableOn(ShellColors::orange, palette().color(QPalette::Window)));
    const std::optional<QString> &error = m_transcriber.lastError();
    m_errorLine->setVisible(error.has_value());
    m_errorLine->setText(error.value_or(QString()));
}

} // namespace talvor
