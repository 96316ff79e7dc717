/*
 * Builds the form for composing a proposal and keeps it a mirror of the ComposeModel. User input
 * goes to the model through its setters and actions, and the model's changed signal brings the
 * result back through follow(), which writes the model's state to the widgets. So that this does
 * not loop, the text fields and combo boxes are connected through signals that programmatic
 * updates do not emit, textEdited and activated, and the slot check boxes are blocked while they
 * are set. Suggestion rows and slot boxes are rebuilt only when the data they were built from has
 * changed.
 */
#include "slots/view/ComposeView.h"

#include "core/LocalizedText.h"
#include "toolkit/DataLabel.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TintedPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {

namespace {

QLineEdit *field(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    return edit;
}

// One suggested contact: the initials in a tinted circle, the name and one detail line.
class SuggestionRow : public QPushButton {
public:
    SuggestionRow(const ContactEntry &contact, QWidget *parent) : QPushButton(parent), m_contact(contact)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("slots.compose.suggestion"));
        // The button has no text of its own, so assistive technology gets the name from here.
        setAccessibleName(contact.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(8);
        // Keeps the texts clear of the badge, which is painted and not part of the layout: left
        // margin 8 plus 24 ends at x = 32, where the badge ends.
        row->addSpacing(24);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new DataLabel(contact.name, 13, QFont::Normal, 1, this));
        if (const QString subtitle = contact.subtitle(); !subtitle.isEmpty())
            texts->addWidget(new DataLabel(subtitle, 11, QFont::Normal, ShellLabel::secondary, this));
        row->addLayout(texts);
        row->addStretch();
        // A push button derives its size hint from its own text and icon, not from a layout inside
        // it, so without a minimum the row could be lower than its contents.
        setMinimumHeight(36);
    }

protected:
    // Replaces the button's own painting altogether, so the style draws no frame or background;
    // the labels are child widgets and paint themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            painter.fillRect(rect(), ShellColors::primary(palette(), 0.05));
        // Centred vertically: in a row 36 high the circle starts at y = (36 - 24) / 2 = 6. The 2.0
        // keeps the half pixel of an odd height, such as 6.5 for 37.
        const QRectF badge(8, (height() - 24) / 2.0, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::accent(palette()), 0.18));
        painter.drawEllipse(badge);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ShellColors::primary(palette()));
        painter.drawText(badge, Qt::AlignCenter, m_contact.initials());
    }

private:
    ContactEntry m_contact;
};

} // namespace

ComposeView::ComposeView(ComposeModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("slots.compose"));
    // The view takes ownership: the model is destroyed with it, so the caller must not delete it
    // afterwards or share it with a view that lives longer.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *guestBlock = new QVBoxLayout;
    guestBlock->setSpacing(4);
    m_guest = field(localized(u"E-mail или имя гостя", u"Guest e-mail or name"), QStringLiteral("slots.compose.guest"), this);
    guestBlock->addWidget(m_guest);
    m_suggestions = new TintedPanel(0.05, TintedPanel::Outline::None, this);
    m_suggestionList = new QVBoxLayout(m_suggestions);
    m_suggestionList->setContentsMargins(0, 0, 0, 0);
    m_suggestionList->setSpacing(0);
    guestBlock->addWidget(m_suggestions);
    column->addLayout(guestBlock);
    m_name = field(localized(u"Имя гостя (необязательно)", u"Guest name (optional)"), QStringLiteral("slots.compose.name"), this);
    m_title = field(localized(u"Тема встречи", u"Meeting title"), QStringLiteral("slots.compose.title"), this);
    m_location = field(localized(u"Место (необязательно)", u"Location (optional)"), QStringLiteral("slots.compose.location"), this);
    column->addWidget(m_name);
    column->addWidget(m_title);
    column->addWidget(m_location);
    // textEdited fires for typing but not for setText(), so follow() can fill the fields without
    // writing back to the model.
    connect(m_guest, &QLineEdit::textEdited, m_model, &ComposeModel::setGuestEmail);
    connect(m_name, &QLineEdit::textEdited, m_model, &ComposeModel::setGuestName);
    connect(m_title, &QLineEdit::textEdited, m_model, &ComposeModel::setTitle);
    connect(m_location, &QLineEdit::textEdited, m_model, &ComposeModel::setLocation);

    m_providerRow = new QWidget(this);
    auto *providerRow = new QHBoxLayout(m_providerRow);
    providerRow->setContentsMargins(0, 0, 0, 0);
    providerRow->setSpacing(8);
    providerRow->addWidget(new ShellLabel(localized(u"Бронь через", u"Book via"), 11, QFont::Normal, ShellLabel::secondary, m_providerRow));
    m_provider = new QComboBox(m_providerRow);
    // follow() selects by position, so this order has to stay CalDAV at 0 and Exchange at 1.
    for (const InviteProvider provider : {InviteProvider::CalDAV, InviteProvider::Exchange})
        m_provider->addItem(displayName(provider), rawValue(provider));
    providerRow->addWidget(m_provider);
    providerRow->addStretch();
    column->addWidget(m_providerRow);
    connect(m_provider, &QComboBox::activated, this,
            [this](int index) { m_model->setProviderRaw(m_provider->itemData(index).toString()); });

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    m_minutes = new QComboBox(this);
    m_minutes->setObjectName(QStringLiteral("slots.compose.minutes"));
    for (const qint64 minutes : ComposeModel::minuteOptions)
        m_minutes->addItem(slotLengthLabel(minutes), minutes);
    m_earliest = new QComboBox(this);
    // follow() uses the enum's number as the row, so allEarliestDays() has to list the days in the
    // order of their values, from 0 without gaps.
    for (const EarliestDay earliest : allEarliestDays())
        m_earliest->addItem(earliestDayLabel(earliest), int(earliest));
    m_count = new QComboBox(this);
    // Russian takes one form of the noun after 2 to 4 and another after 5; an option outside 2 to
    // 5 needs its own look at the ending.
    for (const int count : ComposeModel::slotCountOptions)
        m_count->addItem(count == 5 ? localizedFormat(u"%d слотов", u"%d slots", {qint64(count)})
                                    : localizedFormat(u"%d слота", u"%d slots", {qint64(count)}),
                         count);
    m_find = new QPushButton(this);
    m_find->setObjectName(QStringLiteral("slots.compose.find"));
    searchRow->addWidget(m_minutes);
    searchRow->addWidget(m_earliest);
    searchRow->addWidget(m_count);
    searchRow->addStretch();
    searchRow->addWidget(m_find);
    column->addLayout(searchRow);
    connect(m_minutes, &QComboBox::activated, this,
            [this](int index) { m_model->setMinutes(m_minutes->itemData(index).toLongLong()); });
    connect(m_earliest, &QComboBox::activated, this,
            [this](int index) { m_model->setEarliest(EarliestDay(m_earliest->itemData(index).toInt())); });
    connect(m_count, &QComboBox::activated, this,
            [this](int index) { m_model->setSlotCount(m_count->itemData(index).toInt()); });
    connect(m_find, &QPushButton::clicked, m_model, &ComposeModel::findSlots);

    auto *drawRow = new QHBoxLayout;
    drawRow->setSpacing(6);
    auto *hand = new SymbolView(QStringLiteral("hand.draw"), 12, this);
    hand->setTone(SymbolView::Tone::Secondary);
    drawRow->addWidget(hand);
    auto *draw = new QPushButton(localized(u"…или нарисовать доступность на календаре", u"…or draw availability on the calendar"), this);
    draw->setObjectName(QStringLiteral("slots.compose.draw"));
    draw->setFlat(true);
    QPalette accent = draw->palette();
    accent.setColor(QPalette::ButtonText, ShellColors::readableOn(ShellColors::accent(palette()), palette().color(QPalette::Window)));
    draw->setPalette(accent);
    connect(draw, &QPushButton::clicked, m_model, &ComposeModel::drawOnCalendar);
    drawRow->addWidget(draw);
    drawRow->addStretch();
    column->addLayout(drawRow);

    m_noSlots = new ShellLabel(localized(u"Свободных слотов не нашлось — попробуйте другую длительность или диапазон.",
                                         u"No free slots — try a different duration or range."),
                               11, QFont::Normal, 1, this);
    m_noSlots->setBaseColor(ShellColors::red);
    m_noSlots->setWordWrap(true);
    column->addWidget(m_noSlots);
    m_slots = new QWidget(this);
    m_slotList = new QVBoxLayout(m_slots);
    m_slotList->setContentsMargins(0, 0, 0, 0);
    m_slotList->setSpacing(4);
    column->addWidget(m_slots);
    m_accountNote = new ShellLabel(QString(), 11, QFont::Normal, 1, this);
    m_accountNote->setBaseColor(ShellColors::orange);
    m_accountNote->setWordWrap(true);
    column->addWidget(m_accountNote);
    m_status = new ShellLabel(QString(), 11, QFont::Normal, 1, this);
    m_status->setObjectName(QStringLiteral("slots.compose.status"));
    m_status->setBaseColor(ShellColors::green);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *closeButton = new QPushButton(localized(u"Закрыть", u"Close"), this);
    m_byMessage = new QPushButton(localized(u"По сообщению", u"By Message"), this);
    m_byMessage->setObjectName(QStringLiteral("slots.compose.byMessage"));
    m_byMessage->setToolTip(localized(u"Открыть приложение сообщений с этим контактом (нужен номер телефона)",
                                      u"Open the messaging app with this contact (phone number required)"));
    m_byMail = new QPushButton(localized(u"Открыть в почтовой программе", u"Open in mail app"), this);
    m_byMail->setObjectName(QStringLiteral("slots.compose.byMail"));
    m_byMail->setDefault(true);
    buttons->addWidget(closeButton);
    buttons->addWidget(m_byMessage);
    buttons->addWidget(m_byMail);
    column->addLayout(buttons);
    connect(closeButton, &QPushButton::clicked, m_model, &ComposeModel::closePanel);
    connect(m_byMessage, &QPushButton::clicked, m_model, &ComposeModel::sendByMessage);
    connect(m_byMail, &QPushButton::clicked, m_model, &ComposeModel::sendByMail);
    // Connected only after all widgets exist, since follow() touches nearly all of them; the
    // direct call then shows the model's initial state.
    connect(m_model, &ComposeModel::changed, this, &ComposeView::follow);
    follow();
}

// Runs each time the view is shown, not just the first, so the model's handleAppear() has to cope
// with repeated calls.
void ComposeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->handleAppear();
}

void ComposeView::follow()
{
    // setText() moves the cursor to the end and clears the undo history. While the user types in
    // the middle of a word and the model holds the text as typed, the comparison leaves the field
    // alone and the cursor stays where it is.
    const auto sync = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    sync(m_guest, m_model->guestEmail());
    sync(m_name, m_model->guestName());
    sync(m_title, m_model->title());
    sync(m_location, m_model->location());
    m_providerRow->setVisible(m_model->offersProviderChoice());
    m_provider->setCurrentIndex(m_model->provider() == InviteProvider::Exchange ? 1 : 0);
    // A length outside minuteOptions gives -1, which leaves the box with no selection.
    m_minutes->setCurrentIndex(int(ComposeModel::minuteOptions.indexOf(m_model->minutes())));
    m_earliest->setCurrentIndex(int(m_model->earliest()));
    m_count->setCurrentIndex(int(ComposeModel::slotCountOptions.indexOf(m_model->slotCount())));
    m_find->setText(m_model->searching() ? localized(u"Ищу…", u"Finding…") : localized(u"Подобрать", u"Find slots"));
    m_find->setEnabled(!m_model->searching());
    // searched() keeps the note away before the first search, when the list is empty as well.
    m_noSlots->setVisible(m_model->searched() && m_model->foundSlots().isEmpty());
    const bool noAddress = m_model->replyAddress().isEmpty();
    m_accountNote->setVisible(noAddress);
    if (noAddress)
        m_accountNote->setText(localizedFormat(
            u"Настройте аккаунт (%@) в Настройках — это обратный адрес в кнопках «Выбрать» и через него идёт бронь.",
            u"Set up the %@ account in Settings — it's the reply address in the “Choose” buttons and booking goes "
            u"through it.",
            {displayName(m_model->provider())}));
    m_status->setVisible(m_model->statusMessage().has_value());
    m_status->setText(m_model->statusMessage().value_or(QString()));
    m_byMessage->setEnabled(m_model->canSendMessage());
    // Mail also needs the reply address that its “Choose” buttons point to; the message button
    // does not depend on it.
    m_byMail->setEnabled(m_model->canSendMail() && !noAddress);
    rebuildSuggestions();
    rebuildSlots();
}

void ComposeView::rebuildSuggestions()
{
    const QList<ContactEntry> contacts = m_model->suggestions();
    QStringList ids;
    for (const ContactEntry &contact : contacts)
        ids.append(contact.id);
    m_suggestions->setVisible(!contacts.isEmpty());
    // Rows are kept while the ids and their order stay the same. Replacing them on each changed
    // signal could remove a button between press and release and lose the click.
    if (ids == m_shownSuggestions)
        return;
    m_shownSuggestions = ids;
    while (QLayoutItem *item = m_suggestionList->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Choosing a contact can lead back here while the clicked row is still emitting, so
            // the row must not be deleted at once. It is hidden right away because it stays a
            // child of the panel until the event loop deletes it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const ContactEntry &contact : contacts) {
        auto *row = new SuggestionRow(contact, m_suggestions);
        // The contact is captured by value, as the list it comes from is gone when the click
        // arrives.
        connect(row, &QPushButton::clicked, this, [this, contact] { m_model->chooseSuggestion(contact); });
        m_suggestionList->addWidget(row);
    }
}

void ComposeView::rebuildSlots()
{
    const QList<Date> &found = m_model->foundSlots();
    m_slots->setVisible(!found.isEmpty());
    // The length is compared too because the labels carry the end time: for a start at 14:00, a
    // change from 30 to 60 minutes turns 14:00–14:30 into 14:00–15:00.
    if (found != m_shownSlots || m_model->minutes() != m_shownMinutes) {
        m_shownSlots = found;
        m_shownMinutes = m_model->minutes();
        while (QLayoutItem *item = m_slotList->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (!found.isEmpty()) {
            m_slotList->addWidget(new Divider(Qt::Horizontal, 0.12, m_slots));
            m_slotList->addWidget(new ShellLabel(localized(u"Отметьте слоты для письма:", u"Pick slots to offer:"), 11,
                                                 QFont::Normal, ShellLabel::secondary, m_slots));
        }
        // The old boxes are waiting for deletion, so their pointers must go before the loop at the
        // end uses the list.
        m_slotBoxes.clear();
        for (const Date &slot : found) {
            auto *box = new QCheckBox(ProposalMessage::slotLabel(slot, m_model->minutes()), m_slots);
            box->setObjectName(QStringLiteral("slots.compose.slot"));
            connect(box, &QCheckBox::toggled, this, [this, slot](bool on) { m_model->setSlotSelected(slot, on); });
            m_slotList->addWidget(box);
            m_slotBoxes.append(box);
        }
    }
    // m_slotBoxes holds only the boxes, not the divider and heading above them, so index 0 is the
    // first found slot in both lists.
    for (qsizetype index = 0; index < m_slotBoxes.size() && index < found.size(); ++index) {
        // Unlike textEdited, toggled also fires for setChecked(); unblocked, copying the selection
        // would call setSlotSelected() from inside follow().
        const QSignalBlocker quiet(m_slotBoxes.at(index));
        m_slotBoxes.at(index)->setChecked(m_model->selectedSlots().contains(found.at(index)));
    }
}

} // namespace talvor
