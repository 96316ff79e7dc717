/*
 * Joins a query field to a list of suggestions that is thrown away and built again on each round
 * of changes. Typing goes to the model, the model signals a change, and rebuild() asks it for
 * matching contacts, matching map people and a hint, then makes a row for each. Clicking a row or
 * pressing Return calls the model, which does the adding. Showing the panel also starts loading
 * the contacts when a contacts service was given.
 */
#include "people/view/AddMemberPanel.h"

#include "contacts/ContactsService.h"
#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/model/AddMemberModel.h"
#include "people/view/PeoplePanelPieces.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int addPanelWidth = 380;
constexpr int candidateListHeight = 260;

// A whole-row button: its children draw, it takes the click and paints hover and focus.
class SuggestionRow : public QAbstractButton {
public:
    // QAbstractButton does not repaint on its own when the pointer enters or leaves. The hover
    // attribute makes Qt do so; without it the highlight that paintEvent() takes from underMouse()
    // could appear late or stay behind.
    explicit SuggestionRow(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An idle row paints nothing itself, so its children stand on the panel's own background.
        // Keyboard focus gives the same fill as the pointer.
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ShellColors::primary(palette(), 0.06));
            painter.drawRoundedRect(QRectF(rect()), 7, 7);
        }
    }
};

// The initials of a contact on a pale accent circle.
class InitialsBadge : public QWidget {
public:
    InitialsBadge(QString initials, QWidget *parent) : QWidget(parent), m_initials(std::move(initials))
    {
        // The same 26 pixels as the avatars in the map people's rows, so the names of both groups
        // start at the same distance from the edge.
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::accent(palette()), 0.18));
        painter.drawEllipse(rect());
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::DemiBold);
        painter.setFont(small);
        painter.setPen(ShellColors::primary(palette()));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

QHBoxLayout *rowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(8);
    return layout;
}

ShellLabel *candidateSectionTitle(const QString &title, QWidget *parent)
{
    ShellLabel *label = PeoplePanelPieces::text(title, 10, parent, ShellLabel::secondary, QFont::DemiBold);
    label->setContentsMargins(0, 2, 0, 0);
    return label;
}

} // namespace

// The list widget, its layout and the scroll area are made once and kept; rebuild() replaces just
// the rows inside them. The model is held by reference and must outlive the panel.
AddMemberPanel::AddMemberPanel(AddMemberModel &model, ContactsService *contacts, std::function<void()> close,
                               QWidget *parent)
    : QWidget(parent), m_model(model), m_contacts(contacts)
{
    setObjectName(u"people.addMember"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(PeoplePanelPieces::header(localized(u"Добавить участника", u"Add member"), u"people.addMember"_s,
                                         std::move(close), this));
    m_query = new QLineEdit(this);
    m_query->setObjectName(u"people.addMember.query"_s);
    m_query->setPlaceholderText(
        localized(u"Имя или e-mail (Enter — добавить как есть)", u"Name or e-mail (Enter to add as-is)"));
    column->addWidget(m_query);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"people.addMember.suggestions"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll);

    // textEdited is emitted for the user's edits and not for setText(), so text set from code does
    // not reach the model this way.
    connect(m_query, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setQuery(text); });
    connect(m_query, &QLineEdit::returnPressed, this, [this] { m_model.addTypedName(); });
    // Rebuilt once the change has returned, never inside the click of a row it deletes.
    connect(&m_model, &AddMemberModel::changed, this, [this] {
        // Several changes before the event loop runs again share one rebuild: three signals in a
        // row set the flag once and start one timer. rebuild() clears the flag first, so a change
        // signalled while it runs queues another.
        if (!m_rebuildPending) {
            m_rebuildPending = true;
            QTimer::singleShot(0, this, &AddMemberPanel::rebuild);
        }
    });
    rebuild();
}

QSize AddMemberPanel::sizeHint() const
{
    return {addPanelWidth, QWidget::sizeHint().height()};
}

void AddMemberPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is set once the show event has been handled and control is back in the event loop.
    // The field is the timer's context, so nothing runs if it has been destroyed by then.
    QTimer::singleShot(0, m_query, [query = m_query] { query->setFocus(Qt::OtherFocusReason); });
    // This runs at every show, not just the first. Without a service nothing is loaded, and the
    // list still shows whatever the model offers.
    if (m_contacts)
        std::ignore = m_contacts->load(); // the suggestions fill in as the contacts come
}

void AddMemberPanel::rebuild()
{
    m_rebuildPending = false;
    // takeAt() hands over the layout item but not its widget, so both are deleted here. The
    // closing stretch is an item without a widget, for which the first delete does nothing. The
    // loop ends when the layout is empty and takeAt() returns null.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ContactEntry> contacts = m_model.contactMatches();
    const QList<PersonNode> people = m_model.mapMatches();
    if (!contacts.isEmpty()) {
        m_rows->addWidget(candidateSectionTitle(localized(u"Из контактов", u"From contacts"), m_list));
        for (const ContactEntry &contact : contacts) {
            auto *row = new SuggestionRow(m_list);
            row->setObjectName(u"people.addMember.contact."_s + contact.id);
            row->setAccessibleName(contact.name);
            QHBoxLayout *layout = rowLayout(row);
            layout->addWidget(new InitialsBadge(contact.initials(), row));
            auto *lines = new QVBoxLayout;
            lines->setSpacing(1);
            ShellLabel *name = PeoplePanelPieces::text(contact.name, 13, row);
            name->setWordWrap(true);
            lines->addWidget(name);
            if (!contact.subtitle().isEmpty()) {
                ShellLabel *subtitle = PeoplePanelPieces::text(contact.subtitle(), 11, row, ShellLabel::secondary);
                subtitle->setWordWrap(true);
                lines->addWidget(subtitle);
            }
            layout->addLayout(lines, 1);
            // The contact is captured by value, since the local list it comes from is gone by the
            // time the row is clicked.
            connect(row, &QAbstractButton::clicked, this, [this, contact] { m_model.addContact(contact); });
            m_rows->addWidget(row);
        }
    }
    if (!people.isEmpty()) {
        m_rows->addWidget(candidateSectionTitle(localized(u"Уже в карте", u"Already on the map"), m_list));
        for (const PersonNode &person : people) {
            auto *row = new SuggestionRow(m_list);
            row->setObjectName(u"people.addMember.person."_s + person.id);
            row->setAccessibleName(person.name);
            QHBoxLayout *layout = rowLayout(row);
            layout->addWidget(new PersonAvatarView(person.name, 26, row));
            layout->addWidget(PeoplePanelPieces::text(person.name, 13, row));
            // Either the role or an empty stretch takes the spare width, so the emoji added next
            // sits at the right end of the row in both cases. A long role is elided there instead
            // of pushing it out.
            if (person.role && !person.role->isEmpty()) {
                ShellLabel *role = PeoplePanelPieces::text(*person.role, 11, row, ShellLabel::secondary);
                role->setElideMode(Qt::ElideRight);
                layout->addWidget(role, 1);
            } else {
                layout->addStretch(1);
            }
            layout->addWidget(PeoplePanelPieces::text(PeopleViewModel::emoji(person.familiarity), 12, row));
            const QString id = person.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { m_model.addMapPerson(id); });
            m_rows->addWidget(row);
        }
    }
    const QString hint = m_model.hint();
    if (!hint.isEmpty()) {
        ShellLabel *label = PeoplePanelPieces::text(hint, 11, m_list, 0.45);
        label->setObjectName(u"people.addMember.hint"_s);
        label->setContentsMargins(0, 6, 0, 6);
        label->setWordWrap(true);
        m_rows->addWidget(label);
    }
    m_rows->addStretch(1);
    m_list->adjustSize();
    // Decided from the data and not from the layout, which is never empty here because of the
    // stretch just added. Hiding the area lets the panel shrink to its header and field.
    const bool empty = contacts.isEmpty() && people.isEmpty() && hint.isEmpty();
    m_scroll->setVisible(!empty);
    // The list gets the height it asks for up to 260: a hint of 120 gives 120, one of 700 gives
    // 260 with scrolling.
    m_scroll->setFixedHeight(qMin(candidateListHeight, m_list->sizeHint().height()));
    updateGeometry();
}

} // namespace talvor
