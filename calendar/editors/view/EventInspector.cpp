/*
 * Keeps the widgets of the editing panel and one InspectorForm in step. A field handler writes the
 * user's input to the form and calls edited(), which refreshes the widgets from the form and then
 * emits changed(). The guest and time sections work on that same form and report back through
 * signals that end in edited() too. Save and Return enter at saveTapped(), and finishSave() puts
 * the form's questions to the user before saveRequested() goes out. Two flags steer this:
 * m_refreshing keeps a refresh from counting as an edit, and m_saving makes saveTapped() do
 * nothing while a write runs.
 */
#include "calendar/editors/view/EventInspector.h"

#include "calendar/editors/view/GuestSection.h"
#include "calendar/editors/view/InspectorStyle.h"
#include "calendar/editors/view/TimeSection.h"
#include "core/LocalizedText.h"
#include "platform/eventstore/CalendarQColor.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace talvor {
namespace {

using Kind = InspectorForm::Kind;

// Draws a filled circle on a transparent 24 by 24 pixmap. That is twice the 12 pixel icon size
// buildHeader() gives the calendar button, so the dot is scaled down rather than up.
QIcon dot(const QColor &color)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 24, 24));
    return QIcon(pixmap);
}

// Only Deleted has its own text; any other conflict value reads as a change made elsewhere.
// setConflict() makes the same two-way split when it picks the buttons.
QString conflictText(CalendarViewModel::EditorConflict conflict)
{
    return conflict == CalendarViewModel::EditorConflict::Deleted
        ? localized(u"Запись удалили в другом приложении", u"The item was deleted in another app")
        : localized(u"Изменено в другом приложении — сохранение остановлено",
                    u"Changed in another app — saving paused");
}

// The orange band of the conflict banner.
class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ShellColors::withOpacity(ShellColors::orange, 0.12));
    }
};

} // namespace

// The order matters. The build methods create the widgets and store them in members, the layout
// step places the three body parts, and only then may setConflict() and refresh() run, because
// both use those members without checking them for null. The sections made on the way work on
// m_form, so it has to live as long as they do.
EventInspector::EventInspector(EditTarget target, QList<StoreCalendar> calendars, Actions actions, QWidget *parent)
    : QWidget(parent), m_form(std::move(target), std::move(calendars)), m_actions(actions)
{
    setObjectName(u"inspector"_qs);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(buildBanner());
    root->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    QWidget *details = buildDetails();
    QWidget *time = buildTimeColumn();
    QWidget *notes = buildNotes();
    // The same three widgets serve both layouts; exactly one of the two methods adopts them. The
    // choice is made once, so an inspector can't change between floating and embedded later.
    if (m_actions.isEmbedded)
        layOutEmbedded(*root, details, time, notes);
    else
        layOutFloating(*root, details, time, notes);

    root->addWidget(new Divider(Qt::Horizontal, 0.12, this));
    root->addWidget(buildFooter());
    // No conflict at first: this hides the banner, which would otherwise appear with an empty text
    // as soon as the panel is shown.
    setConflict(std::nullopt, true);
    // Fills the fields from the copy. No changed() is emitted for this first fill, since refresh()
    // itself reports nothing.
    refresh();
    // Whoever gives the inspector focus (its modal as it opens) puts the cursor in the title.
    setFocusProxy(m_title);
}

// Puts details and times side by side with the notes below, where the notes take the height that
// is left. The time column is fixed, so the details get the rest: at the full 720 pixels, 720 - 2
// * 16 margin - 18 spacing - 262 leaves 408 for them.
void EventInspector::layOutFloating(QBoxLayout &root, QWidget *details, QWidget *time, QWidget *notes)
{
    setMaximumSize(maximumWidth, maximumHeight);
    time->setFixedWidth(timeColumnWidth);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(14);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    if (m_form.showsEventFields()) {
        columns->addWidget(details, 1, Qt::AlignTop);
        columns->addWidget(time, 0, Qt::AlignTop);
    } else {
        // A reminder has no details (they stay hidden): its times stand at the leading edge.
        details->hide();
        columns->addWidget(time, 0, Qt::AlignTop);
        columns->addStretch(1);
    }
    body->addLayout(columns);
    body->addWidget(notes, 1);
    root.addLayout(body, 1);
}

// Stacks all parts in one column inside a scroll area that only scrolls vertically. No maximum
// size is set on the inspector here, so it takes the size its panel gives it.
void EventInspector::layOutEmbedded(QBoxLayout &root, QWidget *details, QWidget *time, QWidget *notes)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"inspector.scroll"_qs);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    // Hidden details are not added to the column, but they stay children of the inspector. Their
    // fields must exist even for a reminder, because refresh() writes to them for every kind.
    if (m_form.showsEventFields())
        layout->addWidget(details);
    else
        details->hide();
    layout->addWidget(time);
    // The scroll area gives the column as much height as it needs, so the notes get limits of
    // their own: at least 160 pixels to be usable, at most 240 so that they don't push the rest
    // away.
    notes->setMinimumHeight(160);
    notes->setMaximumHeight(240);
    layout->addWidget(notes);
    layout->addStretch(1);
    scroll->setWidget(column);
    root.addWidget(scroll, 1);
}

// A floating inspector asks for its full width and for the height of its content up to the limit.
// Content that wants 400 pixels gives 720 by 400, and content that wants 700 gives 720 by 620.
// Embedded, the hint of the layout is used as it is.
QSize EventInspector::sizeHint() const
{
    if (m_actions.isEmbedded)
        return QWidget::sizeHint();
    return QSize(maximumWidth, std::min(QWidget::sizeHint().height(), maximumHeight));
}

QWidget *EventInspector::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    m_title = new QLineEdit(header);
    m_title->setObjectName(u"inspector.title"_qs);
    m_title->setPlaceholderText(localized(u"Название", u"Title"));
    m_title->setFrame(false);
    m_title->setStyleSheet(u"QLineEdit { background: transparent; }"_qs);
    InspectorStyle::setPixelSize(*m_title, 18, QFont::DemiBold);
    // textEdited fires for the user's typing but not for setText(), so the title that refresh()
    // writes never comes back as an edit. The location and URL fields rely on the same.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.setTitle(text);
        edited();
    });
    row->addWidget(m_title, 1, Qt::AlignTop);

    m_calendarMenu = new QToolButton(header);
    m_calendarMenu->setObjectName(u"inspector.calendar"_qs);
    m_calendarMenu->setAutoRaise(true);
    m_calendarMenu->setPopupMode(QToolButton::InstantPopup);
    m_calendarMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_calendarMenu->setIconSize(QSize(12, 12));
    InspectorStyle::setPixelSize(*m_calendarMenu, 12);
    // The menu starts empty. fillCalendarMenu() fills it on each refresh, so it must exist before
    // the first one.
    m_calendarMenu->setMenu(new QMenu(m_calendarMenu));
    m_calendarMenu->setVisible(m_form.showsEventFields());
    row->addWidget(m_calendarMenu, 0, Qt::AlignTop);
    return header;
}

// Builds the banner with both buttons but leaves the text of m_bannerText and m_keepMine empty:
// they depend on the kind of conflict, and setConflict() sets them whenever it shows the banner.
QWidget *EventInspector::buildBanner()
{
    m_banner = new Banner(this);
    m_banner->setObjectName(u"inspector.conflict"_qs);
    auto *column = new QVBoxLayout(m_banner);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *symbol = new SymbolView(u"exclamationmark.triangle.fill"_qs, 11, m_banner);
    symbol->setTint(ShellColors::orange);
    line->addWidget(symbol, 0, Qt::AlignTop);
    m_bannerText = new ShellLabel(QString(), 11, QFont::DemiBold, 1.0, m_banner);
    m_bannerText->setObjectName(u"inspector.conflict.text"_qs);
    m_bannerText->setWordWrap(true);
    line->addWidget(m_bannerText, 1);
    column->addLayout(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_loadNewer = new QPushButton(localized(u"Загрузить свежую версию", u"Load newer version"), m_banner);
    m_loadNewer->setObjectName(u"inspector.loadNewer"_qs);
    m_keepMine = new QPushButton(m_banner);
    m_keepMine->setObjectName(u"inspector.keepMine"_qs);
    for (QPushButton *button : {m_loadNewer, m_keepMine}) {
        InspectorStyle::setPixelSize(*button, 11);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(m_loadNewer, &QPushButton::clicked, this, &EventInspector::loadNewerRequested);
    // target() is read at the click, so the host gets the copy with every edit made since the
    // conflict appeared.
    connect(m_keepMine, &QPushButton::clicked, this, [this] { Q_EMIT keepMineRequested(target()); });
    column->addLayout(buttons);
    return m_banner;
}

// Builds location, URL and guests for every kind of item and merely hides them where the form
// shows no event fields. refresh() and fillCalendarMenu() can then use m_location, m_url and
// m_guests without null checks.
QWidget *EventInspector::buildDetails()
{
    auto *details = new QWidget(this);
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    details->setVisible(m_form.showsEventFields());
    // labelledField() hands the line edit back through the pointer argument, so these two calls
    // have to come before the connections below.
    column->addWidget(InspectorStyle::labelledField(u"mappin.and.ellipse"_qs, localized(u"Место", u"Location"),
                                                    u"inspector.location"_qs, &m_location, details));
    column->addWidget(InspectorStyle::labelledField(u"link"_qs, u"URL"_qs, u"inspector.url"_qs, &m_url, details));
    connect(m_location, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.setLocation(text);
        edited();
    });
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.setUrl(text);
        edited();
    });
    m_guests = new GuestSection(m_form, m_actions.onContextDrop, details);
    connect(m_guests, &GuestSection::guestsChanged, this, [this] { edited(); });
    // The invite button of the guest section goes straight to saveRequested(). It passes by
    // saveTapped() and finishSave(), so neither the scope nor the invitation question is asked on
    // this path.
    connect(m_guests, &GuestSection::inviteAndSaveRequested, this, [this] { Q_EMIT saveRequested(target()); });
    column->addWidget(m_guests);
    column->addStretch(1);
    return details;
}

QWidget *EventInspector::buildTimeColumn()
{
    m_time = new TimeSection(m_form, this);
    // The section names the widget being edited, and edited() passes it on to
    // TimeSection::refresh(), so that a field the user is still typing in is not rewritten under
    // the cursor.
    connect(m_time, &TimeSection::edited, this, [this](const QWidget *editing) { edited(editing); });
    return m_time;
}

QWidget *EventInspector::buildNotes()
{
    auto *notes = new QWidget(this);
    auto *column = new QVBoxLayout(notes);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QHBoxLayout;
    label->setSpacing(6);
    auto *symbol = new SymbolView(u"text.alignleft"_qs, 12, notes);
    symbol->setTone(SymbolView::Tone::Secondary);
    label->addWidget(symbol);
    label->addWidget(new ShellLabel(localized(u"Заметки", u"Notes"), 12, QFont::Normal, ShellLabel::secondary, notes));
    label->addStretch(1);
    column->addLayout(label);
    auto *frame = new InspectorStyle::FieldFrame(notes, 8);
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(6, 6, 6, 6);
    m_notes = new QPlainTextEdit(frame);
    m_notes->setObjectName(u"inspector.notes"_qs);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setStyleSheet(u"QPlainTextEdit { background: transparent; }"_qs);
    m_notes->setMinimumHeight(88);
    InspectorStyle::setPixelSize(*m_notes, 14);
    // QPlainTextEdit has no signal for user edits alone; textChanged also fires for
    // setPlainText(). The m_refreshing check keeps text written by refresh() from being stored and
    // reported as an edit.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_refreshing)
            return;
        m_form.setNotes(m_notes->toPlainText());
        edited();
    });
    inside->addWidget(m_notes);
    column->addWidget(frame, 1);
    return notes;
}

// Delete and Record are created only when the host offers them, so m_delete and m_record can stay
// null, and code that touches them must check. Cancel and Save always exist.
QWidget *EventInspector::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    const bool reminder = m_form.kind() == Kind::Reminder;
    if (m_actions.canDelete) {
        m_delete =
            new QPushButton(reminder ? localized(u"В список", u"To list") : localized(u"Удалить", u"Delete"), footer);
        m_delete->setObjectName(u"inspector.delete"_qs);
        m_delete->setIcon(SymbolIcon::icon(reminder ? u"arrow.uturn.left"_qs : u"trash"_qs, ShellColors::red));
        // For a reminder this button stands for returning it to the list, so the same click emits
        // a different signal. The kind is captured when the footer is built.
        connect(m_delete, &QPushButton::clicked, this, [this, reminder] {
            if (reminder)
                Q_EMIT returnToListRequested(target());
            else
                Q_EMIT deleteRequested(target());
        });
        row->addWidget(m_delete);
    }
    if (m_actions.canRecord && !reminder) {
        m_record = new QPushButton(localized(u"Записать", u"Record"), footer);
        m_record->setObjectName(u"inspector.record"_qs);
        m_record->setIcon(SymbolIcon::icon(u"waveform"_qs, ShellColors::primary(palette())));
        m_record->setToolTip(
            localized(u"Записать встречу и расшифровать в заметку", u"Record the meeting and transcribe to a note"));
        connect(m_record, &QPushButton::clicked, this, &EventInspector::recordRequested);
        row->addWidget(m_record);
    }
    row->addStretch(1);
    m_cancel = new QPushButton(localized(u"Отмена", u"Cancel"), footer);
    m_cancel->setObjectName(u"inspector.cancel"_qs);
    connect(m_cancel, &QPushButton::clicked, this, &EventInspector::cancelRequested);
    row->addWidget(m_cancel);
    m_save = new QPushButton(localized(u"Сохранить", u"Save"), footer);
    m_save->setObjectName(u"inspector.save"_qs);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &EventInspector::saveTapped);
    row->addWidget(m_save);
    return footer;
}

// Sets the buttons for a running or finished write. refresh() also calls it with the current
// m_saving after each edit, because Save depends on canSave() as well: an edit that makes the copy
// unsavable disables the button at once.
void EventInspector::setSaving(bool saving)
{
    m_saving = saving;
    for (QPushButton *button : {m_delete, m_record, m_cancel, m_loadNewer, m_keepMine}) {
        if (button)
            button->setEnabled(!saving);
    }
    m_save->setText(saving ? localized(u"Сохранение…", u"Saving…") : localized(u"Сохранить", u"Save"));
    m_save->setEnabled(!saving && m_form.canSave());
}

// Shows or hides the banner and picks the buttons that fit. A changed item can offer both buttons;
// a deleted one has no newer version to load, so only recreating is left. With Deleted and
// canRecreate false, both buttons are hidden and the banner shows its text alone.
void EventInspector::setConflict(std::optional<EditorConflict> conflict, bool canRecreate)
{
    m_conflict = conflict;
    m_canRecreate = canRecreate;
    m_banner->setVisible(conflict.has_value());
    if (!conflict)
        return;
    const bool deleted = *conflict == EditorConflict::Deleted;
    m_bannerText->setText(conflictText(*conflict));
    m_loadNewer->setVisible(!deleted && m_actions.canLoadNewer);
    m_keepMine->setText(deleted ? localized(u"Создать заново моей версией", u"Recreate with mine")
                                : localized(u"Перезаписать моей версией", u"Overwrite with mine"));
    m_keepMine->setVisible(m_actions.canKeepMine && (!deleted || canRecreate));
}

// Rebuilds the button and its menu from the form: the chosen calendar gets a checkmark, the others
// a plain circle, each in the calendar's own color. The accent color is handed to the form as the
// fallback. The resulting color also goes to the guest list as its tint, so choosing another
// calendar recolors both.
void EventInspector::fillCalendarMenu()
{
    const QColor color = m_form.calendarColor(ShellColors::accent(palette()));
    m_calendarMenu->setIcon(dot(color));
    m_calendarMenu->setText(m_form.calendarTitle());
    QMenu *menu = m_calendarMenu->menu();
    menu->clear();
    const std::optional<QString> &chosen = m_form.target().calendarID;
    for (const StoreCalendar &calendar : m_form.calendars()) {
        const bool isChosen = chosen && *chosen == calendar.identifier;
        QAction *action = menu->addAction(
            SymbolIcon::icon(isChosen ? u"checkmark.circle.fill"_qs : u"circle.fill"_qs, qColor(calendar.color)),
            calendar.title);
        // The action outlives this loop, so its handler captures a copy of the identifier rather
        // than the loop's reference.
        const QString identifier = calendar.identifier;
        connect(action, &QAction::triggered, this, [this, identifier] {
            m_form.selectCalendar(identifier);
            edited();
        });
    }
    m_guests->setTint(color);
}

// Copies the form into the widgets, with m_refreshing set and the signals of the plain fields
// blocked for the duration. Any handler that still runs meanwhile ends early in edited().
void EventInspector::refresh(const QWidget *editing)
{
    m_refreshing = true;
    const EditTarget &copy = m_form.target();
    const QList<QObject *> fields {m_title, m_location, m_url, m_notes};
    std::vector<QSignalBlocker> blockers;
    for (QObject *field : fields)
        blockers.emplace_back(field);
    // Text is written only when it differs. Setting it again would move the cursor to the end on
    // every keystroke, since each edit comes back through this method; for the notes,
    // setPlainText() would also drop the undo history.
    if (m_title->text() != copy.title)
        m_title->setText(copy.title);
    if (m_location->text() != copy.location)
        m_location->setText(copy.location);
    if (m_url->text() != copy.url)
        m_url->setText(copy.url);
    m_time->refresh(editing);
    if (m_notes->toPlainText() != copy.notes)
        m_notes->setPlainText(copy.notes);
    fillCalendarMenu();
    m_guests->refresh();
    setSaving(m_saving);
    m_refreshing = false;
}

// The common end of each edit. The widgets are refreshed before changed() goes out, so a listener
// finds the panel already matching the target it receives. Calls that arrive during a refresh are
// dropped, which prevents a loop.
void EventInspector::edited(const QWidget *editing)
{
    if (m_refreshing)
        return;
    refresh(editing);
    Q_EMIT changed(target());
}

// Gets Return only when the focused child leaves it unhandled. Single-line fields such as the
// title pass it on, so it saves from there, while the notes use it for a new line.
void EventInspector::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        saveTapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EventInspector::saveTapped()
{
    // Checked here and not just on the button, because Return gets here even while Save is
    // disabled.
    if (m_saving || !m_form.canSave())
        return;
    finishSave(m_form.saveTapped());
}

// Carries the save from one question to the next. The form names the step, a dialog asks, and the
// answer goes back to the form. A recurring event with guests may go through AskScope, then
// through AskInvitations by the nested call, and then to saveRequested(). Cancelling either dialog
// returns without a signal and leaves the inspector open.
void EventInspector::finishSave(InspectorForm::SaveStep step)
{
    if (step == InspectorForm::SaveStep::AskScope) {
        QMessageBox box(QMessageBox::Question, localized(u"Это повторяющееся событие", u"This is a recurring event"),
                        localized(u"Это повторяющееся событие", u"This is a recurring event"), QMessageBox::NoButton,
                        this);
        QPushButton *thisOnly = m_form.offersThisEventOnly()
            ? box.addButton(localized(u"Только это событие", u"This event only"), QMessageBox::AcceptRole)
            : nullptr;
        QPushButton *future = m_form.offersFutureEvents()
            ? box.addButton(localized(u"Это и последующие", u"This and future events"), QMessageBox::AcceptRole)
            : nullptr;
        box.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(thisOnly ? thisOnly : future);
        box.exec();
        // The null check matters: a choice that isn't offered leaves its pointer null, and without
        // the check a dialog closed with no button clicked would compare equal to it and pick that
        // scope.
        if (box.clickedButton() && box.clickedButton() == thisOnly)
            finishSave(m_form.chooseScope(Span::ThisEvent));
        else if (box.clickedButton() && box.clickedButton() == future)
            finishSave(m_form.chooseScope(Span::FutureEvents));
        return;
    }
    if (step == InspectorForm::SaveStep::AskInvitations) {
        const bool isNew = m_form.kind() == Kind::NewEvent;
        const QString title = isNew ? localized(u"Отправить приглашения участникам?", u"Send invitations to guests?")
                                    : localized(u"Отправить участникам обновление?", u"Send an update to guests?");
        QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, this);
        QPushButton *send = box.addButton(isNew ? localized(u"Отправить приглашения", u"Send invitations")
                                                : localized(u"Отправить обновление", u"Send update"),
                                          QMessageBox::AcceptRole);
        QPushButton *quiet =
            box.addButton(localized(u"Сохранить без отправки", u"Save without sending"), QMessageBox::AcceptRole);
        box.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(send);
        box.exec();
        // Anything but the two save buttons, including no button at all, stops the save. Saving
        // without sending is a real answer and goes on, with false passed to the form.
        if (box.clickedButton() != send && box.clickedButton() != quiet)
            return;
        m_form.chooseInvitations(box.clickedButton() == send);
    }
    Q_EMIT saveRequested(target());
}

} // namespace talvor
