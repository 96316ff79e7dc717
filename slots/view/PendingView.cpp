/*
 * Draws the model's proposals as a column of cards and passes the user's clicks back to the model.
 * The widgets around the cards are made once in the constructor, while the cards themselves are
 * thrown away and built again by rebuild() whenever the model emits changed. The button handlers
 * call the model and touch no widget, so control runs one way: click, model, changed, rebuild. A
 * running booking or an open question is therefore state of the model and survives the replacement
 * of the cards.
 */
#include "slots/view/PendingView.h"

#include "core/LocalizedText.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TintedPanel.h"
#include "slots/model/ProposalMessage.h"
#include "slots/model/ProposalStore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvor {

PendingView::PendingView(PendingModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("slots.pending"));
    // The view becomes the model's QObject parent and destroys it along with its other children,
    // so the caller has to pass a heap object that nothing else owns.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_empty = new ShellLabel(localized(u"Нет предложений, ожидающих ответа.", u"No proposals awaiting a reply."), 11,
                             QFont::Normal, ShellLabel::secondary, this);
    m_empty->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_empty);
    // Carries what a server answered a booking.
    m_message = new DataLabel(QString(), 11, QFont::Normal, ShellLabel::secondary, this);
    m_message->setObjectName(QStringLiteral("slots.pending.message"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // Both buttons sit in one container so that rebuild() can show or hide the question as a
    // whole. They carry no slot of their own; which booking they confirm or cancel is up to the
    // model.
    m_question = new QWidget(this);
    auto *question = new QHBoxLayout(m_question);
    question->setContentsMargins(0, 0, 0, 0);
    question->addStretch();
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), m_question);
    auto *confirm = new QPushButton(localized(u"Всё равно забронировать", u"Book anyway"), m_question);
    confirm->setObjectName(QStringLiteral("slots.pending.confirm"));
    question->addWidget(cancel);
    question->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, m_model, &PendingModel::cancelBooking);
    connect(confirm, &QPushButton::clicked, m_model, &PendingModel::confirmBooking);
    column->addWidget(m_question);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The same 320 bounds the minimum height set in rebuild(), so the two numbers have to change
    // together.
    m_scroll->setMaximumHeight(320);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    connect(m_model, &PendingModel::changed, this, &PendingView::rebuild);
    // Fills the view for the first time, since no changed signal has reached it yet. It has to
    // stay last because it uses the widgets made above.
    rebuild();
}

QWidget *PendingView::card(const SlotProposal &proposal, QWidget *parent)
{
    const bool sent = m_model->isSent(proposal.id);
    auto *card = new TintedPanel(0.05, TintedPanel::Outline::None, parent, 10);
    card->setObjectName(QStringLiteral("slots.pending.card"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new DataLabel(proposal.title, 13, QFont::DemiBold, 1, card));
    // A guest without a name is shown by the address alone, which avoids a leading separator.
    const QString guest =
        proposal.guestName.isEmpty() ? proposal.guestEmail : proposal.guestName + QStringLiteral(" · ") + proposal.guestEmail;
    names->addWidget(new DataLabel(guest, 11, QFont::Normal, ShellLabel::secondary, card));
    header->addLayout(names);
    header->addStretch();
    if (sent) {
        auto *mark = new SymbolView(QStringLiteral("checkmark.circle.fill"), 11, card);
        mark->setTint(ShellColors::green);
        header->addWidget(mark);
        auto *label = new ShellLabel(localized(u"Отправлено", u"Sent"), 10, QFont::Normal, 1, card);
        label->setBaseColor(ShellColors::green);
        header->addWidget(label);
    }
    auto *remove = new SymbolButton(QStringLiteral("trash"), 13, card);
    remove->setObjectName(QStringLiteral("slots.pending.remove"));
    remove->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    remove->setToolTip(localized(u"Убрать предложение", u"Remove proposal"));
    // `proposal` refers to an element of the store's list, which may be gone by the time of the
    // click, so the handler keeps its own copy of the id.
    const QString id = proposal.id;
    connect(remove, &SymbolButton::clicked, this, [this, id] { m_model->removeProposal(id); });
    header->addWidget(remove);
    rows->addLayout(header);

    rows->addWidget(new ShellLabel(sent ? localized(u"Инвайт уже отправлен; повторная бронь отключена.",
                                                    u"The invite was already sent; repeat booking is disabled.")
                                        : localized(u"Гость ответил — забронируйте выбранный им слот:",
                                                    u"Guest replied — book their chosen slot:"),
                                   10, QFont::Normal, ShellLabel::secondary, card));
    for (qsizetype position = 0; position < proposal.slots.size(); ++position) {
        auto *row = new QHBoxLayout;
        row->addWidget(new ShellLabel(ProposalMessage::slotLabel(proposal.slots.at(position), proposal.durationMinutes),
                                      12, QFont::Normal, 1, card));
        row->addStretch();
        // The key is made from the proposal id and the zero-based position: the second slot's row
        // compares bookingKey() with slotKey(id, 1), and on a match its button shows the progress
        // text.
        const bool running = m_model->bookingKey() == PendingModel::slotKey(proposal.id, position);
        auto *book = new QPushButton(running ? localized(u"Бронирую…", u"Booking…") : localized(u"Забронировать", u"Book"),
                                     card);
        book->setObjectName(QStringLiteral("slots.pending.book"));
        QFont font = book->font();
        font.setPixelSize(11);
        book->setFont(font);
        // canBook() is asked about the proposal and not the slot, so the buttons of one card are
        // enabled or disabled together.
        book->setEnabled(m_model->canBook(proposal));
        // The proposal is captured by value, so `position` still indexes the slots this row was
        // built from even if the store has changed since.
        connect(book, &QPushButton::clicked, this, [this, proposal, position] { m_model->bookSlot(proposal, position); });
        row->addWidget(book);
        rows->addLayout(row);
    }
    return card;
}

void PendingView::rebuild()
{
    const QList<SlotProposal> &proposals = m_model->store().proposals();
    const bool empty = proposals.isEmpty();
    m_empty->setVisible(empty);
    // An empty list hides the message and the question even when the model still holds them,
    // leaving just the empty-list label.
    m_message->setVisible(!empty && m_model->message());
    m_message->setText(m_model->message().value_or(QString()));
    m_question->setVisible(!empty && m_model->awaitsConfirmation());
    m_scroll->setVisible(!empty);
    // Made without a parent because setWidget() below takes ownership; the cards are its children
    // and die with it.
    auto *cards = new QWidget;
    cards->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(cards);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    for (const SlotProposal &proposal : proposals)
        list->addWidget(card(proposal, cards));
    list->addStretch();
    // The old cards go once the event that rebuilt them is handled (a click of their buttons).
    if (QWidget *old = m_scroll->takeWidget()) {
        // takeWidget() gave up ownership, so the old container must be deleted here. Left in
        // place, it would be deleted at once by setWidget(), possibly while one of its buttons is
        // still delivering a click.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(cards);
    m_cards = cards;
    // Lets the area grow with its cards up to the cap: cards 180 pixels high give a minimum of
    // 180, while 500 give 320 and the rest is scrolled.
    m_scroll->setMinimumHeight(empty ? 0 : std::min(cards->sizeHint().height(), 320));
}

} // namespace talvor
