/*
 * Shows one reminder as an editable form, either inside a sidebar row or on a card. What the user
 * changes goes from the control's signal straight to a setter of the editor object, and the
 * editor's signals lead back to the show methods, which fill the controls from it. While they
 * fill, m_showing is set, so that values put in by code are not taken for the user's edits. The
 * constructor builds the controls, connects them and then fills them once. The frame kind decides
 * margins, growth limits, painting and what Return and Escape do.
 */
#include "reminders/sidebar/view/InlineReminderEditorView.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurationEstimate.h"
#include "reminders/sidebar/model/InlineReminderEditor.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include <utility>

namespace talvor {
namespace {

// A borderless text field that grows with its text between `minimumLines` and `maximumLines`
// (0: no limit); Return runs `onReturn` when one is given.
class GrowingTextField : public QPlainTextEdit {
public:
    // The height is fixed by fit() and not by the layout, and the scroll bars are off. It is
    // measured anew after each text change and each resize.
    GrowingTextField(int pixelSize, QFont::Weight weight, int minimumLines, int maximumLines, QWidget *parent)
        : QPlainTextEdit(parent), m_minimumLines(minimumLines), m_maximumLines(maximumLines)
    {
        QFont sized = font();
        sized.setPixelSize(pixelSize);
        sized.setWeight(weight);
        setFont(sized);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextField::fit);
        fit();
    }

    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Shift+Return falls through and breaks the line. Without an onReturn, as in the notes
        // field, plain Return does so too.
        if (onReturn && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            onReturn();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // Another width wraps the text differently. The height set by fit() may cause one more
        // resize, but at the same width it comes out equal, so this settles.
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        // Wrapped lines measured at the field's width; the document lays out lazily.
        const int lineHeight = fontMetrics().lineSpacing();
        // The lower bound of 1 keeps the measuring rectangle valid while the field is still
        // narrower than its 6 pixels of allowance.
        const int textWidth = std::max(1, width() - 2 * int(document()->documentMargin()) - 6);
        const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
        const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text);
        // The first line is as tall as the font, each further one a line spacing (which may be
        // smaller: a font with negative leading would otherwise count a line too many).
        int lines = 1 + std::max(0, (bounds.height() - fontMetrics().height() + lineHeight / 2) / lineHeight);
        // With a font height of 14, a line spacing of 16 and bounds 46 high, (46 - 14 + 8) / 16
        // gives 2 further lines, so 3 arrive here. The maximum is applied after the minimum and so
        // wins if they conflict.
        lines = std::max(lines, m_minimumLines);
        if (m_maximumLines > 0)
            lines = std::min(lines, m_maximumLines);
        // Three lines of 16 make 54 pixels, the same 6 being added to the height.
        setFixedHeight(lines * lineHeight + 6);
    }

    int m_minimumLines;
    int m_maximumLines;
};

// Starts from the widget's own font, so the family and style stay and just size and weight change.
QFont pixelFont(const QWidget *widget, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Puts an icon and a label at the left and the control at the right end. The returned layout
// belongs to nobody until the caller adds it to another one; the icon and the label already have
// `parent` as their owner.
QHBoxLayout *lineWith(const QString &symbol, const QString &label, QWidget *control, QWidget *parent)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *icon = new SymbolView(symbol, 11, parent);
    icon->setTone(SymbolView::Tone::Secondary);
    line->addWidget(icon);
    line->addWidget(new ShellLabel(label, 12, QFont::Normal, 1.0, parent));
    line->addStretch(1);
    line->addWidget(control);
    return line;
}

} // namespace

// The editor and the reminders model are held by reference, so both have to outlive the view.
InlineReminderEditorView::InlineReminderEditorView(InlineReminderEditor &editor, RemindersViewModel &reminders,
                                                   QColor listColor, QWidget *parent, Frame frame)
    : QWidget(parent), m_editor(editor), m_reminders(reminders), m_listColor(std::move(listColor)), m_frame(frame)
{
    const bool inRow = frame == Frame::Row;
    setObjectName(QStringLiteral("reminder.editor"));
    auto *column = new QVBoxLayout(this);
    const int margin = inRow ? 8 : 14;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(inRow ? 8 : 10);
    if (!inRow)
        setFixedWidth(cardWidth);

    // The banner of a blocked draft.
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("reminder.editor.banner"));
    m_banner->setAutoFillBackground(true);
    auto *bannerColumn = new QVBoxLayout(m_banner);
    bannerColumn->setContentsMargins(8, 8, 8, 8);
    bannerColumn->setSpacing(6);
    m_bannerMessage = new ShellLabel(QString(), 11, QFont::DemiBold, 1.0, m_banner);
    m_bannerMessage->setWordWrap(true);
    // The member is declared with a more general type; the cast holds because a ShellLabel was
    // assigned just above.
    static_cast<ShellLabel *>(m_bannerMessage)->setBaseColor(ShellColors::orange);
    bannerColumn->addWidget(m_bannerMessage);
    // One above the other where side by side their texts are wider than the form (always in
    // the sidebar's column).
    auto *buttons = new QBoxLayout(QBoxLayout::TopToBottom);
    buttons->setSpacing(inRow ? 4 : 8);
    m_bannerButtons = buttons;
    m_keep = new QPushButton(m_banner);
    m_apply = new QPushButton(m_banner);
    m_resolving = new ShellLabel(QStringLiteral("…"), 11, QFont::Normal, ShellLabel::secondary, m_banner);
    for (QPushButton *button : {m_keep, m_apply}) {
        button->setFont(pixelFont(this, 11));
        buttons->addWidget(button, 0, Qt::AlignLeft);
    }
    buttons->addWidget(m_resolving);
    if (!inRow)
        buttons->addStretch(1);
    bannerColumn->addLayout(buttons);
    column->addWidget(m_banner);
    connect(m_keep, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and runs on after its Task object is destroyed, so the
        // handler need not wait for it. The outcome reaches the view through the editor's signals.
        // The other detached tasks here work the same way.
        QCoro::Task<> detached = m_editor.keepStoredVersion();
        Q_UNUSED(detached);
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        QCoro::Task<> detached = m_editor.applyDraft();
        Q_UNUSED(detached);
    });

    // Title and close.
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    // In a row the title may grow without limit; on a card it stops at 4 lines.
    auto *title = new GrowingTextField(14, QFont::Medium, 1, inRow ? 0 : 4, this);
    title->setObjectName(QStringLiteral("reminder.editor.title"));
    title->setPlaceholderText(localized(u"Название", u"Title"));
    m_title = title;
    titleLine->addWidget(m_title, 1, Qt::AlignTop);
    auto *close = new SymbolButton(QStringLiteral("chevron.up"), 11, this);
    // A card has no close button to show, yet the button is still created, so the tab order below
    // can name it in both frames.
    close->setVisible(inRow);
    close->setObjectName(QStringLiteral("reminder.editor.close"));
    close->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    close->setToolTip(localized(u"Закрыть", u"Close"));
    close->setAccessibleName(close->toolTip());
    connect(close, &QAbstractButton::clicked, this, &InlineReminderEditorView::closeRequested);
    titleLine->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleLine);
    m_titleWarning = new ShellLabel(localized(u"Для сохранения нужно название", u"A title is needed to save"), 11,
                                    QFont::Normal, 1.0, this);
    static_cast<ShellLabel *>(m_titleWarning)->setBaseColor(ShellColors::red);
    column->addWidget(m_titleWarning);

    auto *notes = new GrowingTextField(12, QFont::Normal, 1, 6, this);
    notes->setObjectName(QStringLiteral("reminder.editor.notes"));
    notes->setPlaceholderText(localized(u"Заметка", u"Note"));
    m_notes = notes;
    // Return closes the row's editor; on a card it goes on to the note.
    if (inRow)
        title->onReturn = [this] { Q_EMIT closeRequested(); };
    else
        title->onReturn = [notes] { notes->setFocus(Qt::TabFocusReason); };
    column->addWidget(m_notes);

    m_list = new CapsuleButton({QStringLiteral("chevron.down"), 8, 12, false, true}, this);
    m_list->setObjectName(QStringLiteral("reminder.editor.list"));
    connect(m_list, &QAbstractButton::clicked, this, &InlineReminderEditorView::showListMenu);
    column->addLayout(lineWith(QStringLiteral("list.bullet"), localized(u"Список", u"List"), m_list, this));

    // "&" would mark a shortcut letter.
    m_hasDue = new QCheckBox(localized(u"Дата и время", u"Date & time").replace(u'&', QStringLiteral("&&")), this);
    m_hasDue->setFont(pixelFont(this, 12));
    m_hasDue->setObjectName(QStringLiteral("reminder.editor.hasDue"));
    column->addWidget(m_hasDue);
    m_due = new QDateTimeEdit(this);
    m_due->setObjectName(QStringLiteral("reminder.editor.due"));
    m_due->setCalendarPopup(true);
    m_due->setFont(pixelFont(this, 12));
    m_dueHasTime = new QCheckBox(localized(u"Время", u"Time"), this);
    m_dueHasTime->setFont(pixelFont(this, 12));
    m_dueHasTime->setObjectName(QStringLiteral("reminder.editor.dueHasTime"));
    auto *dueLine = new QHBoxLayout;
    dueLine->setSpacing(8);
    dueLine->addWidget(m_due);
    dueLine->addWidget(m_dueHasTime);
    dueLine->addStretch(1);
    column->addLayout(dueLine);

    m_duration = new CapsuleButton({QString(), 9, 12}, this);
    m_duration->setTrailingSymbol(QStringLiteral("chevron.down"));
    m_duration->setObjectName(QStringLiteral("reminder.editor.duration"));
    connect(m_duration, &QAbstractButton::clicked, this, &InlineReminderEditorView::showDurationMenu);
    column->addLayout(
        lineWith(QStringLiteral("hourglass"), localized(u"Длительность", u"Duration"), m_duration, this));

    auto *remove = new QPushButton(SymbolIcon::icon(QStringLiteral("trash"), ShellColors::red),
                                   localized(u"Удалить", u"Delete"), this);
    remove->setObjectName(QStringLiteral("reminder.editor.delete"));
    remove->setFlat(true);
    remove->setFont(pixelFont(this, 12));
    QPalette red = remove->palette();
    red.setColor(QPalette::ButtonText, ShellColors::readableOn(ShellColors::red, red.color(QPalette::Window)));
    remove->setPalette(red);
    connect(remove, &QPushButton::clicked, this, [this] {
        QCoro::Task<> detached = m_editor.deleteReminder();
        Q_UNUSED(detached);
    });
    column->addWidget(remove, 0, Qt::AlignLeft);

    // Reading order, the title before the notes; the close button comes last (Return in the
    // title and Escape close as well).
    QWidget *previous = m_keep;
    for (QWidget *next : std::initializer_list<QWidget *>{m_apply, m_title, m_notes, m_list, m_hasDue, m_due,
                                                          m_dueHasTime, m_duration, remove, close}) {
        // Each call links one pair, so the loop has to carry the last widget along to make a
        // single chain.
        setTabOrder(previous, next);
        previous = next;
    }

    // setPlainText in showFields emits textChanged as well. Without the check, loading a reminder
    // would write its title back as if the user had typed it.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_editor.setTitle(m_title->toPlainText());
    });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_editor.setNotes(m_notes->toPlainText());
    });
    // The visibility follows the box even while the form is being filled; only the write to the
    // editor is left to the user's own clicks.
    connect(m_hasDue, &QCheckBox::toggled, this, [this](bool on) {
        m_due->setVisible(on);
        m_dueHasTime->setVisible(on);
        if (!m_showing)
            m_editor.setHasDue(on);
    });
    connect(m_dueHasTime, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_editor.setDueHasTime(on);
        // Runs after the setter because the field's format and value are read back from the
        // editor, which now knows whether the due has a time.
        showDue();
    });
    // The field works in local time, as showDue sets it, and the value is turned back into a Date
    // here. Setting it from showDue emits this signal too, hence the check.
    connect(m_due, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_showing)
            m_editor.setDue(Date::fromDateTime(value));
    });
    connect(&m_editor, &InlineReminderEditor::loaded, this, &InlineReminderEditorView::showFields);
    connect(&m_editor, &InlineReminderEditor::durationChanged, this, &InlineReminderEditorView::showDuration);
    // The warning belongs to the row frame; a card keeps it hidden whatever the title. showFields
    // applies the same condition when a reminder is loaded.
    connect(&m_editor, &InlineReminderEditor::titleStateChanged, this,
            [this] { m_titleWarning->setVisible(m_frame == Frame::Row && m_editor.needsTitle()); });
    connect(&m_editor, &InlineReminderEditor::blockedChanged, this, &InlineReminderEditorView::showBanner);
    // Resolving changes which banner buttons can be pressed, so it refreshes the banner just as a
    // change of the block does.
    connect(&m_editor, &InlineReminderEditor::resolvingChanged, this, &InlineReminderEditorView::showBanner);
    // The signals tell of later changes only, so the present state is shown once by hand.
    showFields();
    showBanner();
}

// Fills the form from the editor, at construction and whenever the editor reports a load.
// Everything that could emit a change signal has to stay between the two assignments of m_showing.
void InlineReminderEditorView::showFields()
{
    m_showing = true;
    // Only a different text replaces what the user sees, so the cursor stays where it was.
    if (m_title->toPlainText() != m_editor.title())
        m_title->setPlainText(m_editor.title());
    if (m_notes->toPlainText() != m_editor.notes())
        m_notes->setPlainText(m_editor.notes());
    m_hasDue->setChecked(m_editor.hasDue());
    // setChecked emits toggled only when the state changes. A new box is already unchecked, so for
    // a reminder without a due the handler would not run and the date field would stay visible.
    m_due->setVisible(m_editor.hasDue());
    m_dueHasTime->setVisible(m_editor.hasDue());
    showDue();
    // The two branches differ in type, so the result is a temporary copy, which the const
    // reference keeps alive until the function ends.
    const std::optional<StoreCalendar> &list = m_editor.row().reminder ? m_editor.row().reminder->calendar()
                                                                       : std::nullopt;
    m_list->setTitle(list ? list->title : localized(u"Напоминания", u"Reminders"));
    m_titleWarning->setVisible(m_frame == Frame::Row && m_editor.needsTitle());
    m_showing = false;
    // Can stand outside the guard: it changes the look of a button and touches no control that
    // reports edits.
    showDuration();
}

void InlineReminderEditorView::showDue()
{
    // Called both within showFields and alone from the time box. Putting back the former value,
    // instead of a plain false, keeps the outer guard in force until showFields is done.
    const bool wasShowing = std::exchange(m_showing, true);
    // A date-only due is edited as a day: its field has no time to set.
    const bool hasTime = m_editor.dueHasTime();
    m_dueHasTime->setChecked(hasTime);
    m_due->setDisplayFormat(DateTexts::fieldPattern(localizedLocale(), hasTime));
    m_due->setDateTime(m_editor.due().toDateTime().toLocalTime());
    m_showing = wasShowing;
}

void InlineReminderEditorView::showDuration()
{
    const int minutes = m_editor.durationMinutes();
    // The formatter is given seconds: 45 minutes are passed as 2700.0. Anything below 1 minute
    // counts as no estimate and gets the same text as the first entry of the duration menu.
    m_duration->setTitle(formatDurationEstimate(minutes >= 1 ? std::optional(minutes * 60.0) : std::nullopt));
    m_duration->setSymbol(m_editor.durationSuggested() ? QStringLiteral("wand.and.stars") : QString());
    m_duration->setSelected(m_editor.durationSuggested());
    m_duration->setSelectedFill(ShellColors::withOpacity(ShellColors::accent(palette()), 0.12));
    m_duration->setToolTip(m_editor.durationSuggested() ? localized(u"Предложено ИИ — подтвердится, если оставить",
                                                                    u"AI suggestion — kept if you leave it")
                                                        : QString());
}

// Brings the banner in line with the editor's block and resolving states. When nothing is blocked
// it is just hidden, and its old texts stay until the next block replaces them.
void InlineReminderEditorView::showBanner()
{
    const bool blocked = m_editor.isBlocked();
    m_banner->setVisible(blocked);
    if (!blocked)
        return;
    const InlineReminderEditor::BannerTexts texts = InlineReminderEditor::bannerTexts(m_editor.blockReason());
    m_bannerMessage->setText(texts.message);
    m_keep->setText(texts.keep);
    m_apply->setText(texts.apply);
    if (m_frame == Frame::Card) {
        // The form's layout takes 14 pixels at each side and the banner's 8, so with no margins on
        // the widget itself 44 are taken off cardWidth. The button texts have to be set before
        // this, since their size hints are compared with the room left. In a row the buttons keep
        // the vertical direction they were created with.
        const QMargins margins = contentsMargins() + layout()->contentsMargins() + m_banner->layout()->contentsMargins();
        const int room = cardWidth - margins.left() - margins.right();
        const bool sideBySide =
            m_keep->sizeHint().width() + m_bannerButtons->spacing() + m_apply->sizeHint().width() <= room;
        m_bannerButtons->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // While one choice is being carried out neither button can start another; the "…" label shows
    // that it is under way.
    m_keep->setEnabled(!m_editor.isResolving());
    m_apply->setEnabled(!m_editor.isResolving());
    m_resolving->setVisible(m_editor.isResolving());
    QPalette tinted = m_banner->palette();
    // The banner fills its background itself, and Qt takes the Window colour for that.
    tinted.setColor(QPalette::Window, ShellColors::withOpacity(ShellColors::orange, 0.12));
    m_banner->setPalette(tinted);
}

// Offers the writable lists and marks the present one. A reminder without a list, or a row without
// a reminder, gets no mark.
void InlineReminderEditorView::showListMenu()
{
    QMenu menu(this);
    const std::optional<StoreCalendar> &current = m_editor.row().reminder ? m_editor.row().reminder->calendar()
                                                                          : std::nullopt;
    for (const StoreCalendar &list : m_reminders.writableLists()) {
        QAction *action = menu.addAction(list.title);
        if (current && current->identifier == list.identifier)
            action->setIcon(SymbolIcon::icon(QStringLiteral("checkmark"), ShellColors::primary(palette())));
        // The action fires from menu.exec, after the loop has ended, so the handler needs its own
        // copy and not a reference to the loop's list.
        const QString identifier = list.identifier;
        connect(action, &QAction::triggered, this, [this, identifier] {
            QCoro::Task<> detached = m_editor.moveToList(identifier);
            Q_UNUSED(detached);
        });
    }
    // Opens at the button's lower left corner and blocks until the menu closes, which is why the
    // menu can live on the stack.
    menu.exec(m_list->mapToGlobal(QPoint(0, m_list->height())));
}

void InlineReminderEditorView::showDurationMenu()
{
    QMenu menu(this);
    // The first entry clears the estimate: it selects 0, which showDuration shows as none.
    connect(menu.addAction(formatDurationEstimate(std::nullopt)), &QAction::triggered, this,
            [this] { m_editor.selectDuration(0); });
    menu.addSeparator();
    for (const int preset : durationPresets) {
        // Presets are in minutes: a preset of 30 is labelled from 1800.0 seconds but handed to the
        // editor as 30.
        connect(menu.addAction(formatDurationEstimate(preset * 60.0)), &QAction::triggered, this,
                [this, preset] { m_editor.selectDuration(preset); });
    }
    menu.exec(m_duration->mapToGlobal(QPoint(0, m_duration->height())));
}

void InlineReminderEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_frame == Frame::Card) {
        // Over the card's glass, nearly opaque: the cards under the popover must not show
        // through the text.
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), Popover::cornerRadius, Popover::cornerRadius);
        painter.fillPath(card, ShellColors::withOpacity(palette().color(QPalette::Base), 0.92));
        return;
    }
    QPainterPath box;
    // A pen 1 pixel wide is centred on its path, so without the half-pixel inset the outer half of
    // the border would be cut off at the widget's edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, ShellColors::primary(palette(), 0.05));
    painter.setPen(QPen(ShellColors::withOpacity(m_listColor, 0.25), 1));
    painter.drawPath(box);
}

void InlineReminderEditorView::keyPressEvent(QKeyEvent *event)
{
    // Closing keeps what was typed: the editor records it as a draft and saves it. A card
    // leaves Escape to its popover.
    if (event->key() == Qt::Key_Escape && m_frame == Frame::Row) {
        Q_EMIT closeRequested();
        return;
    }
    // Unhandled keys are ignored by QWidget and so travel on to the parent, which is how Escape
    // gets from a card to its popover.
    QWidget::keyPressEvent(event);
}

// QWidget's own handler would ignore the press, and Qt would then offer it to the parent widget,
// such as the row around the editor.
void InlineReminderEditorView::mousePressEvent(QMouseEvent *event)
{
    // A click inside the editor stays in it.
    event->accept();
}

} // namespace talvor
