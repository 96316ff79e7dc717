/*
 * Lays out the quick-add card and keeps it in step with a QuickAddModel. Typing, Return and the
 * arrow button go to the model; its signals come back to refreshState, which updates the fixed
 * widgets in place, and to rebuildReview, which discards the draft cards and makes new ones. The
 * view keeps no drafts or status of its own, so both methods read the model afresh and can run
 * whenever the constructor has made the widgets. What the user does on a card goes to the model's
 * DraftReview, whose draftsChanged starts the next rebuild.
 */
#include "capture/view/QuickAddView.h"

#include "voice/dictation/view/DictationEngineNote.h"
#include "capture/view/DictationButton.h"
#include "capture/view/DraftCardView.h"
#include "capture/view/ManualFormView.h"
#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvor {

QuickAddView::QuickAddView(QuickAddModel &model, DraftCardRules rules, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_model(model), m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("capture.quickAdd"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(new ShellLabel(localized(u"Добавить", u"Add"), 15, QFont::DemiBold, 1.0, this));
    header->addStretch();
    auto *closeButton = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, this);
    closeButton->setObjectName(QStringLiteral("capture.quickAdd.close"));
    closeButton->setToolTip(localized(u"Закрыть", u"Close"));
    // The callback is moved into the lambda, so `close` must not be used below this point. An
    // empty function is allowed and makes the button do nothing.
    connect(closeButton, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
    header->addWidget(closeButton);
    column->addLayout(header);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto *icon = new SymbolView(QStringLiteral("sparkles"), 16, this);
    icon->setTone(SymbolView::Tone::Secondary);
    bar->addWidget(icon);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("capture.quickAdd.field"));
    m_field->setPlaceholderText(localized(u"Надиктуйте или впишите…", u"Dictate or type…"));
    bar->addWidget(m_field, 1);
    if (m_model.dictation().isAvailable())
        bar->addWidget(new DictationButton(m_model.dictation(), DictationButton::Style::Plain, this));
    m_parse = new SymbolButton(QStringLiteral("arrow.up.circle.fill"), 18, this);
    m_parse->setObjectName(QStringLiteral("capture.quickAdd.parse"));
    m_parse->setToolTip(localized(u"Распознать", u"Parse"));
    bar->addWidget(m_parse);
    column->addLayout(bar);
    if (m_model.dictation().isAvailable()) {
        // The note's callbacks run long after the constructor returns. They refer to the model's
        // own dictation object, not to a local copy, which holds because the model outlives the
        // view.
        CaptureDictation &dictation = m_model.dictation();
        column->addWidget(new DictationEngineNote(
            {[&dictation] { return dictation.usesSpeechModel(); }, [this] { m_model.openSpeechModelSettings(); }}, this));
    }

    m_recordingHint = new ShellLabel(localized(u"Идёт запись… нажмите стоп, затем стрелку", u"Recording… tap stop, then the arrow"),
                                     11, QFont::Normal, 1.0, this);
    m_recordingHint->setObjectName(QStringLiteral("capture.quickAdd.recording"));
    m_recordingHint->setBaseColor(ShellColors::red);
    column->addWidget(m_recordingHint);

    m_status = new QWidget(this);
    auto *statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    auto *spinner = new QProgressBar(m_status);
    // Equal minimum and maximum turn the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    statusRow->addWidget(spinner);
    m_statusText = new ShellLabel(QString(), 12, QFont::Normal, ShellLabel::secondary, m_status);
    statusRow->addWidget(m_statusText);
    statusRow->addStretch();
    column->addWidget(m_status);

    // An empty slot that fixes where the review appears, between the status row and the manual
    // form, however often rebuildReview replaces its widget.
    m_reviewLayout = new QVBoxLayout;
    m_reviewLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_reviewLayout);
    m_manual = new ManualFormView(m_model.manualForm(), this);
    column->addWidget(m_manual);

    // textEdited fires for the user's typing but not for setText, so the write-back in the
    // textChanged handler below cannot loop into the model again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setText(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model.parse(); });
    connect(m_parse, &QAbstractButton::clicked, this, [this] { m_model.parse(); });
    // Text the model changes by itself has to reach the field. The comparison matters while
    // typing: setText would move the cursor to the end and drop the undo history even for
    // identical text.
    connect(&m_model, &QuickAddModel::textChanged, this, [this] {
        if (m_field->text() != m_model.text())
            m_field->setText(m_model.text());
        refreshState();
    });
    connect(&m_model, &QuickAddModel::stateChanged, this, [this] {
        refreshState();
        rebuildReview();
    });
    connect(&m_model.review(), &DraftReview::draftsChanged, this, &QuickAddView::rebuildReview);
    connect(&m_model.manualForm(), &QuickAddManualForm::changed, this, &QuickAddView::refreshState);
    // The signals report later changes only, so the first state is drawn by hand. This also hides
    // the hint and status row when they do not apply.
    refreshState();
    rebuildReview();
}

void QuickAddView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

// Applies the model's present state to the parse button, recording hint and status row. It creates
// nothing, so it is cheap enough to run on each text change.
void QuickAddView::refreshState()
{
    const bool ready = m_model.canParse();
    m_parse->setEnabled(ready);
    // The lambda holds `ready` by value, so the tint has to be set again on each refresh;
    // otherwise the arrow would keep the colour of an earlier state.
    m_parse->setTint([ready](const QPalette &palette) {
        return ready ? ShellColors::accent(palette) : ShellColors::secondaryText(palette);
    });
    m_recordingHint->setVisible(m_model.dictation().isRecording());
    m_status->setVisible(m_model.isParsing() || m_model.isTranscribing());
    // Transcribing wins if both flags are set. With neither set the text falls to "Parsing…",
    // which is not seen because the row was hidden just above.
    m_statusText->setText(m_model.isTranscribing() ? localized(u"Распознаю речь…", u"Transcribing…")
                                                   : localized(u"Разбираю…", u"Parsing…"));
}

// Replaces the whole review block with one built from the current drafts, or shows the manual form
// when there are none.
void QuickAddView::rebuildReview()
{
    // The rebuild may be running inside a signal from a card or button of this very block, so
    // deleting it at once could destroy the sender mid-call. Hiding takes it out of the layout
    // now; deleteLater frees it once control is back in the event loop.
    if (m_review) {
        m_review->hide();
        m_review->deleteLater();
        m_review = nullptr;
    }
    const QList<CaptureDraft> &drafts = m_model.drafts();
    // The manual form only while nothing is under review.
    m_manual->setVisible(drafts.isEmpty());
    if (drafts.isEmpty()) {
        updateGeometry();
        return;
    }
    // The lambdas below capture this reference by reference, which binds them to the model's
    // DraftReview itself, so they stay valid after this method returns.
    DraftReview &review = m_model.review();
    // While an add is running, the cards and footer buttons are built disabled, so the drafts
    // cannot be edited, removed or added twice meanwhile.
    const bool adding = review.isAdding();
    m_review = new QWidget(this);
    m_review->setObjectName(QStringLiteral("capture.quickAdd.review"));
    auto *column = new QVBoxLayout(m_review);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ShellLabel(m_model.reviewCaption(), 12, QFont::Normal, ShellLabel::secondary, m_review));

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it and the cards.
    auto *list = new QWidget;
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(1, 0, 1, 0);
    cards->setSpacing(8);
    for (const CaptureDraft &draft : drafts) {
        auto *card = new DraftCardView(draft, m_rules, list);
        card->setEnabled(!adding);
        // The id is copied because `draft` refers into the model's list, which may have changed by
        // the time a button is clicked.
        const QUuid id = draft.id;
        connect(card, &DraftCardView::edited, this, [&review](const CaptureDraft &d) { review.updateDraft(d); });
        connect(card, &DraftCardView::addRequested, this, [&review, id] { review.addDraft(id); });
        connect(card, &DraftCardView::dismissRequested, this, [&review, id] { review.removeDraft(id); });
        cards->addWidget(card);
    }
    auto *area = new QScrollArea(m_review);
    area->setWidget(list);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which switches the content's background fill on.
    list->setAutoFillBackground(false);
    // Measured after the cards are in, since the hint depends on them. Cards needing 200 pixels
    // get 200; cards needing 900 get 360 and scroll.
    area->setFixedHeight(std::min(360, list->sizeHint().height()));
    column->addWidget(area);

    auto *footer = new QHBoxLayout;
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), m_review);
    cancel->setObjectName(QStringLiteral("capture.quickAdd.cancel"));
    cancel->setEnabled(!adding);
    // In a dialog an auto-default button can be triggered by Return, which here belongs to the
    // sentence field.
    cancel->setAutoDefault(false);
    connect(cancel, &QAbstractButton::clicked, this, [&review] { review.clear(); });
    footer->addWidget(cancel);
    footer->addStretch();
    // A single draft already has its own add action on the card, so the common button appears from
    // two drafts on.
    if (drafts.size() >= 2) {
        auto *addAll = new QPushButton(localized(u"Добавить все", u"Add all"), m_review);
        addAll->setObjectName(QStringLiteral("capture.quickAdd.addAll"));
        addAll->setEnabled(!adding);
        addAll->setAutoDefault(false);
        connect(addAll, &QAbstractButton::clicked, this, [&review] { review.addAll(); });
        footer->addWidget(addAll);
    }
    column->addLayout(footer);
    m_reviewLayout->addWidget(m_review);
    // A child created under an already visible parent starts hidden; this shows it in the same
    // pass as the old block's removal.
    m_review->show();
    updateGeometry();
}

} // namespace talvor
