/*
 * Lets the user edit one captured draft on a card, with m_draft as the single source for what the
 * fields show. The constructor builds and connects the widgets once; a user's edit reaches change,
 * which alters m_draft, redraws the fields through refresh and then emits edited. Because refresh
 * writes to the same fields that report edits, m_refreshing is raised meanwhile so that its own
 * writes don't come back as edits. Add and dismiss clicks are passed on as signals and leave the
 * draft as it is.
 */
#include "capture/view/DraftCardView.h"

#include "capture/view/MinutePicker.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/PillButton.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {

namespace {

// InstantPopup opens the menu on a plain click, but the button comes without one. The caller has
// to attach a QMenu before the first refresh, because the fill methods take it from menu().
QToolButton *capsuleMenu(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    return button;
}

// The 9-pixel circle is centred in the 18-pixel square, 4.5 + 9 + 4.5 = 18, which leaves a
// transparent margin around the dot.
QIcon dot(const QColor &color)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4.5, 4.5, 9, 9));
    return QIcon(pixmap);
}

} // namespace

DraftCardView::DraftCardView(CaptureDraft draft, const DraftCardRules &rules, QWidget *parent)
    : QWidget(parent), m_draft(std::move(draft)), m_rules(rules)
{
    setObjectName(QStringLiteral("capture.draft.%1").arg(m_draft.id.toString(QUuid::WithoutBraces)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(4);
    m_event = new PillButton(localized(u"Событие", u"Event"), this);
    m_event->setLeadingSymbol(QStringLiteral("calendar"));
    m_reminder = new PillButton(localized(u"Напоминание", u"Reminder"), this);
    m_reminder->setLeadingSymbol(QStringLiteral("checklist"));
    kinds->addWidget(m_event);
    kinds->addWidget(m_reminder);
    kinds->addStretch();
    column->addLayout(kinds);
    connect(m_event, &QAbstractButton::clicked, this, [this] {
        change([this](CaptureDraft &d) { m_rules.setKind(d, DraftKind::Event); });
    });
    connect(m_reminder, &QAbstractButton::clicked, this, [this] {
        change([this](CaptureDraft &d) { m_rules.setKind(d, DraftKind::Reminder); });
    });

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("capture.draft.title"));
    m_title->setFrame(false);
    m_title->setPlaceholderText(localized(u"Название", u"Title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    // textEdited fires for typing but not for setText, so refresh can fill the field without
    // running this handler. The notes field relies on the same difference.
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString &text) { change([&text](CaptureDraft &d) { d.title = text; }); });

    auto *time = new QHBoxLayout;
    time->setSpacing(8);
    m_clock = new SymbolView(QStringLiteral("clock"), 12, this);
    m_start = minutePicker(QLocale().dateTimeFormat(QLocale::ShortFormat), this);
    m_dash = new ShellLabel(QStringLiteral("–"), 13, QFont::Normal, ShellLabel::secondary, this);
    m_end = minutePicker(QLocale().timeFormat(QLocale::ShortFormat), this);
    // The end field displays a time without a date, so it gets no calendar popup.
    m_end->setCalendarPopup(false);
    m_due = new QCheckBox(localized(u"Срок", u"Due"), this);
    m_dueDate = minutePicker(QLocale().dateTimeFormat(QLocale::ShortFormat), this);
    // The casts give the braced list one element type; from mixed pointer types the loop could not
    // deduce it.
    for (QWidget *item : {static_cast<QWidget *>(m_clock), static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_dash),
                          static_cast<QWidget *>(m_end), static_cast<QWidget *>(m_due), static_cast<QWidget *>(m_dueDate)})
        time->addWidget(item);
    time->addStretch();
    column->addLayout(time);
    // dateTimeChanged and toggled also fire when code sets the value, so these handlers check
    // m_refreshing. Without that, merely showing a draft would write the shown time back into it.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            change([this, &value](CaptureDraft &d) { m_rules.setEventStart(d, Date::fromDateTime(value)); });
    });
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            change([this, &value](CaptureDraft &d) { m_rules.setEventEnd(d, Date::fromDateTime(value)); });
    });
    connect(m_due, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            change([this, on](CaptureDraft &d) { m_rules.setDue(d, on); });
    });
    // A reminder's due date is kept in the draft's start and is written there directly, while
    // event times pass through the rules.
    connect(m_dueDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        if (!m_refreshing)
            change([&value](CaptureDraft &d) { d.start = Date::fromDateTime(value); });
    });

    m_repeat = capsuleMenu(this);
    m_repeat->setObjectName(QStringLiteral("capture.draft.repeat"));
    m_repeat->setMenu(new QMenu(m_repeat));
    column->addWidget(m_repeat, 0, Qt::AlignLeft);

    m_notes = new QLineEdit(this);
    m_notes->setFrame(false);
    m_notes->setPlaceholderText(localized(u"Описание", u"Notes"));
    QFont notesFont = m_notes->font();
    notesFont.setPixelSize(12);
    m_notes->setFont(notesFont);
    column->addWidget(m_notes);
    connect(m_notes, &QLineEdit::textEdited, this,
            [this](const QString &text) { change([&text](CaptureDraft &d) { d.notes = text; }); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_calendar = capsuleMenu(this);
    m_calendar->setObjectName(QStringLiteral("capture.draft.calendar"));
    m_calendar->setMenu(new QMenu(m_calendar));
    m_dismiss = new SymbolButton(QStringLiteral("xmark"), 12, this);
    m_dismiss->setObjectName(QStringLiteral("capture.draft.dismiss"));
    m_dismiss->setToolTip(localized(u"Отклонить", u"Dismiss"));
    m_dismiss->setFixedSize(28, 28);
    m_add = new QPushButton(localized(u"Добавить", u"Add"), this);
    m_add->setObjectName(QStringLiteral("capture.draft.add"));
    // Push buttons in a Qt dialog are auto-default, so Return in a text field could press Add.
    // Both flags are off to keep it to a deliberate click.
    m_add->setDefault(false);
    m_add->setAutoDefault(false);
    buttons->addWidget(m_calendar);
    buttons->addStretch();
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    connect(m_dismiss, &QAbstractButton::clicked, this, &DraftCardView::dismissRequested);
    connect(m_add, &QAbstractButton::clicked, this, &DraftCardView::addRequested);

    // Has to come after the building code, since refresh uses the widget pointers that are set
    // there.
    refresh();
}

// The fields are redrawn between the edit and the signal, so the card already shows the result
// when a listener hears of it. Clicking the event pill on a reminder, for instance, changes the
// kind, swaps the due controls for start and end, then emits. A call that arrives during a refresh
// is dropped.
void DraftCardView::change(const std::function<void(CaptureDraft &)> &edit)
{
    if (m_refreshing)
        return;
    edit(m_draft);
    refresh();
    Q_EMIT edited(m_draft);
}

void DraftCardView::refresh()
{
    m_refreshing = true;
    const bool isEvent = m_draft.kind == DraftKind::Event;
    m_event->setSelected(isEvent);
    m_reminder->setSelected(!isEvent);
    // setText moves the cursor to the end, so it is skipped when the text already matches.
    // Otherwise typing in the middle of a title would throw the cursor to the end after each
    // letter, as every edit leads back here.
    if (m_title->text() != m_draft.title)
        m_title->setText(m_draft.title);
    if (m_notes->text() != m_draft.notes)
        m_notes->setText(m_draft.notes);
    for (QWidget *eventOnly : {static_cast<QWidget *>(m_clock), static_cast<QWidget *>(m_start),
                               static_cast<QWidget *>(m_dash), static_cast<QWidget *>(m_end)})
        eventOnly->setVisible(isEvent);
    m_due->setVisible(!isEvent);
    m_due->setChecked(DraftCardRules::hasDue(m_draft));
    m_dueDate->setVisible(!isEvent && DraftCardRules::hasDue(m_draft));
    // Only the pickers of the current kind are loaded. A reminder without a start has nothing to
    // load, so the due picker keeps its former value.
    if (isEvent) {
        m_start->setDateTime(pickerDateTime(m_rules.shownEventStart(m_draft)));
        m_end->setDateTime(pickerDateTime(m_rules.shownEventEnd(m_draft)));
    } else if (m_draft.start) {
        m_dueDate->setDateTime(pickerDateTime(*m_draft.start));
    }
    m_repeat->setVisible(DraftCardRules::showsRepeat(m_draft));
    const bool repeats = m_draft.recurrence.kind() != CaptureDraft::Recurrence::Kind::None;
    const QColor accent = m_rules.accentColor(m_draft, ShellColors::accent(palette()));
    m_repeat->setIcon(SymbolIcon::icon(repeats ? QStringLiteral("repeat.circle.fill") : QStringLiteral("repeat"),
                                       repeats ? accent : ShellColors::secondaryText(palette())));
    m_repeat->setText(m_draft.recurrence.label());
    fillRepeatMenu();
    // With no effective calendar the caption falls back to the general word for a list, while the
    // dot still takes the accent colour.
    const std::optional<StoreCalendar> calendar = m_rules.effectiveCalendar(m_draft);
    m_calendar->setIcon(dot(accent));
    m_calendar->setText(calendar ? calendar->title : localized(u"Список", u"List"));
    fillCalendarMenu();
    m_add->setEnabled(DraftCardRules::canAdd(m_draft));
    m_refreshing = false;
    // The border is drawn in paintEvent with the draft's accent, so the card itself needs a
    // repaint when the calendar or kind changes.
    update();
}

void DraftCardView::fillRepeatMenu()
{
    QMenu *menu = m_repeat->menu();
    menu->clear();
    // The choices are asked for with the current draft, so the menu is rebuilt on each refresh.
    // The handler captures choice by value because the loop's reference is gone by the time the
    // action is triggered.
    for (const CaptureDraft::Recurrence &choice : DraftCardRules::repeatChoices(m_draft)) {
        QAction *action = menu->addAction(choice.label());
        action->setCheckable(true);
        action->setChecked(choice == m_draft.recurrence);
        connect(action, &QAction::triggered, this,
                [this, choice] { change([&choice](CaptureDraft &d) { d.recurrence = choice; }); });
    }
}

void DraftCardView::fillCalendarMenu()
{
    QMenu *menu = m_calendar->menu();
    menu->clear();
    for (const StoreCalendar &calendar : m_rules.offeredCalendars(m_draft)) {
        QAction *action = menu->addAction(calendar.title);
        action->setCheckable(true);
        // The tick follows the calendarID stored in the draft, whereas the button's caption comes
        // from the effective calendar.
        action->setChecked(m_draft.calendarID == calendar.identifier);
        const QString identifier = calendar.identifier;
        connect(action, &QAction::triggered, this,
                [this, identifier] { change([&identifier](CaptureDraft &d) { d.calendarID = identifier; }); });
    }
}

void DraftCardView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are rendered with colours from the palette, so a theme change needs a full refresh
    // and not just a repaint. During a running refresh it is skipped, because a nested one would
    // lower m_refreshing before the outer one has finished.
    if (event->type() == QEvent::PaletteChange && !m_refreshing)
        refresh();
}

void DraftCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_rules.accentColor(m_draft, ShellColors::accent(palette()));
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel border on whole pixels: in a card 300 wide the outline
    // runs from 0.5 to 299.5, so the stroke covers 0 to 1 and 299 to 300 and isn't clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, ShellColors::primary(palette(), 0.05));
    painter.setPen(QPen(ShellColors::withOpacity(accent, 0.25), 1));
    painter.drawPath(card);
}

} // namespace talvor
