/*
 * Shows the guests of the inspector's form and lets the user add, remove and invite them. Input
 * arrives by Enter in the field, by the Invite button, by a row's remove button or by a dropped
 * contact. The first three change the form and emit guestsChanged(), while a drop is only handed
 * to the callback. refresh() rebuilds the rows from the form's list and uses m_shown, the list
 * last drawn, to skip the work when nothing changed.
 */
#include "calendar/editors/view/GuestSection.h"

#include "calendar/editors/session/InspectorForm.h"
#include "calendar/editors/view/InspectorStyle.h"
#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvor {
namespace {

using Status = EditTarget::Invitee::Status;

// Pending, like any value outside the enum, falls to the secondary text color. There is no default
// label, so a compiler can warn when a new status is added; statusSymbol() is built the same way,
// and the two should be extended together.
QColor statusColor(Status status, const QPalette &palette)
{
    switch (status) {
    case Status::Accepted:
        return ShellColors::green;
    case Status::Declined:
        return ShellColors::red;
    case Status::Tentative:
        return ShellColors::orange;
    case Status::Pending:
        break;
    }
    return ShellColors::secondaryText(palette);
}

// One guest: the answer's symbol, the address (elided in the middle) and a remove button
// shown while the pointer is over the row.
class InviteeRow : public QWidget {
public:
    // Builds the row for one guest as it is now; a changed status or address needs a new row,
    // which refresh() makes. The remove callback is run by the button's click and decides what
    // removal means, so the row knows nothing of the form.
    InviteeRow(const EditTarget::Invitee &invitee, QColor tint, std::function<void()> remove, QWidget *parent)
        : QWidget(parent), m_tint(tint)
    {
        setObjectName(u"inspector.guest."_qs + invitee.email);
        setFixedHeight(GuestSection::rowHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(8);
        auto *symbol = new SymbolView(GuestSection::statusSymbol(invitee.status), 12, this);
        symbol->setObjectName(u"inspector.guest.status"_qs);
        symbol->setTint(statusColor(invitee.status, palette()));
        symbol->setFixedWidth(16);
        row->addWidget(symbol);
        m_address = new ShellLabel(invitee.email, 13, QFont::Normal, 1.0, this);
        m_address->setMinimumWidth(40);
        // With the Ignored policy the address has no say in the row's width: a long one is
        // shortened to the space left instead of widening the list, down to the minimum of 40
        // pixels.
        m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_email = invitee.email;
        row->addWidget(m_address, 1);
        row->addSpacing(8);
        m_remove = new QToolButton(this);
        m_remove->setObjectName(u"inspector.guest.remove"_qs);
        m_remove->setAutoRaise(true);
        m_remove->setIcon(SymbolIcon::icon(u"xmark.circle.fill"_qs, ShellColors::secondaryText(palette())));
        m_remove->setIconSize(QSize(12, 12));
        m_remove->setAccessibleName(localized(u"Удалить участника", u"Remove guest"));
        connect(m_remove, &QToolButton::clicked, this, std::move(remove));
        row->addWidget(m_remove);
        setHovered(false);
    }

protected:
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }
    // Shortens from m_email rather than from the label's current text. That text may already be
    // elided, and starting from it would never bring back the full address when the row grows.
    void resizeEvent(QResizeEvent *) override
    {
        m_address->setText(m_address->fontMetrics().elidedText(m_email, Qt::ElideMiddle, m_address->width()));
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_hovered)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, ShellColors::withOpacity(m_tint, 0.12));
    }

private:
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        // Drawn transparent rather than hidden, so that the row keeps its layout.
        m_remove->setIcon(SymbolIcon::icon(u"xmark.circle.fill"_qs,
                                           hovered ? ShellColors::secondaryText(palette()) : QColor(Qt::transparent)));
        update();
    }

    QColor m_tint;
    // The full address, kept because the label may show only a shortened one.
    QString m_email;
    ShellLabel *m_address = nullptr;
    QToolButton *m_remove = nullptr;
    bool m_hovered = false;
};

} // namespace

// Works directly on the inspector's form, which must outlive the section. Without a drop callback
// the widget doesn't accept drops at all, so no drag can highlight it.
GuestSection::GuestSection(InspectorForm &form, std::function<void(const QString &, const QString &)> onContactDrop,
                           QWidget *parent)
    : QWidget(parent), m_form(form), m_onContactDrop(std::move(onContactDrop))
{
    setObjectName(u"inspector.guests"_qs);
    setAcceptDrops(bool(m_onContactDrop));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *inviteRow = new InspectorStyle::FieldFrame(this);
    auto *invite = new QHBoxLayout(inviteRow);
    invite->setContentsMargins(8, 8, 8, 8);
    invite->setSpacing(8);
    auto *people = new SymbolView(u"person.2"_qs, 12, inviteRow);
    people->setTone(SymbolView::Tone::Secondary);
    people->setFixedWidth(16);
    invite->addWidget(people);
    m_field = InspectorStyle::plainField(
        localized(u"Пригласить — e-mail и Enter", u"Invite — type an e-mail and press Enter"), inviteRow);
    m_field->setObjectName(u"inspector.inviteField"_qs);
    // Enter only adds the guest: it never reaches the inspector's save.
    m_field->installEventFilter(this);
    invite->addWidget(m_field, 1);
    m_invite = new QPushButton(localized(u"Пригласить", u"Invite"), inviteRow);
    m_invite->setObjectName(u"inspector.invite"_qs);
    m_invite->setFlat(true);
    m_invite->setIcon(SymbolIcon::icon(u"paperplane.fill"_qs, ShellColors::accent(palette())));
    m_invite->setToolTip(localized(u"Сохранить событие и разослать приглашения участникам",
                                   u"Save the event and send invitations to guests"));
    InspectorStyle::setPixelSize(*m_invite, 11);
    connect(m_invite, &QPushButton::clicked, this, [this] {
        // The count before and after tells whether the typed address became a guest. With one
        // guest listed, a second accepted address makes it two and clears the field; text that
        // adds nobody stays there to be corrected.
        const qsizetype before = m_form.target().invitees.size();
        const bool ready = m_form.prepareInviteAndSave(m_field->text());
        if (m_form.target().invitees.size() > before)
            m_field->clear();
        refresh();
        // guestsChanged() goes out before the save request, so the inspector has refreshed itself
        // and reported the new guest list by the time the save is asked for. It is emitted even
        // when the form isn't ready to save.
        Q_EMIT guestsChanged();
        if (ready)
            Q_EMIT inviteAndSaveRequested();
    });
    invite->addWidget(m_invite);
    column->addWidget(inviteRow);

    m_header = new ShellLabel(QString(), 11, QFont::Medium, ShellLabel::secondary, this);
    m_header->setObjectName(u"inspector.guestCount"_qs);
    m_header->setContentsMargins(2, 0, 0, 0);
    column->addWidget(m_header);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"inspector.guestList"_qs);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_qs);
    m_rows = new InspectorStyle::FieldFrame(m_scroll, 8);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(4, 4, 4, 4);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll);
    refresh();
}

// The 8 is the top and bottom margin of the row container, 4 each, so three guests need three rows
// plus 8 pixels. The list grows with its guests up to maximumListHeight and scrolls beyond that.
int GuestSection::listHeight(qsizetype guests)
{
    return int(std::min<qsizetype>(rowHeight * guests + 8, maximumListHeight));
}

QString GuestSection::statusSymbol(Status status)
{
    switch (status) {
    case Status::Accepted:
        return u"checkmark.circle.fill"_qs;
    case Status::Declined:
        return u"xmark.circle.fill"_qs;
    case Status::Tentative:
        return u"questionmark.circle.fill"_qs;
    case Status::Pending:
        break;
    }
    return u"clock"_qs;
}

// The rows receive the tint when they are made, so a new one means building them again. Clearing
// m_shown forces that, since refresh() would otherwise see an unchanged guest list and return.
void GuestSection::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    m_shown.reset();
    refresh();
}

// Adds what was typed when the form accepts it. Refused text stays in the field and nothing is
// emitted, so the inspector reports no edit.
void GuestSection::addTyped()
{
    if (!m_form.addTypedGuest(m_field->text()))
        return;
    m_field->clear();
    refresh();
    Q_EMIT guestsChanged();
}

// Returning true ends the key press here. Otherwise the line edit would pass Return on to its
// parents, and the inspector's keyPressEvent() would save the event while the user is still adding
// guests.
bool GuestSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Decides whether a drag is welcome and sets the highlight to match. The source is null for a drag
// from another application, so only drags from inside this one are taken. Just the format is
// checked at this point; whether the payload is a contact is settled in drop().
bool GuestSection::enterDrag(const QMimeData &data, const QObject *source)
{
    const bool takes = m_onContactDrop && source && data.hasFormat(ContextDrag::contentType);
    m_dropHighlight.setShown(takes);
    return takes;
}

bool GuestSection::drop(const QMimeData &data, const QObject *source)
{
    // A drop isn't followed by a leave event, so the highlight must be switched off here, before
    // any of the early returns.
    m_dropHighlight.setShown(false);
    if (!m_onContactDrop)
        return false;
    const auto payload = DragPayload::read<ContextDrag>(data, source);
    // The contact pointer refers into payload, so payload has to stay alive until the callback has
    // run. Other kinds of ContextDrag give null and are refused.
    const auto *contact = payload ? std::get_if<ContextDrag::Contact>(&payload->value) : nullptr;
    if (!contact)
        return false;
    m_onContactDrop(contact->id, contact->name);
    return true;
}

// A widget paints before its children, so the highlight lies beneath the field and the guest list.
void GuestSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_dropHighlight.paint(painter, QRectF(rect()), 8, ShellColors::green);
}

void GuestSection::dragEnterEvent(QDragEnterEvent *event)
{
    if (enterDrag(*event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GuestSection::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropHighlight.setShown(false);
    QWidget::dragLeaveEvent(event);
}

void GuestSection::dropEvent(QDropEvent *event)
{
    if (drop(*event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Brings the rows in line with the form. Before the first call m_shown is empty, which differs
// even from a list without guests, so the constructor's call always runs through and hides the
// button, header and list when nobody is invited.
void GuestSection::refresh()
{
    if (m_shown == m_form.target().invitees)
        return;
    m_shown = m_form.target().invitees;
    // takeAt() gives up ownership of the layout item, and deleting the item doesn't delete its
    // widget, so both are deleted here.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<EditTarget::Invitee> &guests = m_form.target().invitees;
    for (const EditTarget::Invitee &guest : guests) {
        // Copied for the remove handler, because guest refers into the form's list, which the
        // removal changes.
        const QString email = guest.email;
        m_rowsLayout->addWidget(new InviteeRow(
            guest, m_tint,
            [this, email] {
                m_form.removeGuest(email);
                // The row that called is deleted once its click has returned.
                QMetaObject::invokeMethod(
                    this, [this] { refresh(); }, Qt::QueuedConnection);
                Q_EMIT guestsChanged();
            },
            m_rows));
    }
    const bool any = !guests.isEmpty();
    // With no guests the Invite button is hidden along with the count and the list, so the first
    // guest is added with Enter.
    m_invite->setVisible(any);
    m_header->setVisible(any);
    m_scroll->setVisible(any);
    m_header->setText(localizedFormat(u"Участники: %d", u"Guests: %d", {qint64(guests.size())}));
    m_scroll->setFixedHeight(listHeight(guests.size()));
}

} // namespace talvor
