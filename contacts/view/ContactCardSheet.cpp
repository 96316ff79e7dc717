/*
 * Wraps a contact editor in a fixed-size sheet with its own close button. The button and a plain
 * Escape both run the dismiss function, and the sheet does not close itself. A different
 * identifier replaces the editor as a whole, so nothing typed for the previous contact carries
 * over.
 */
#include "contacts/view/ContactCardSheet.h"

#include "contacts/view/ContactEditor.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {

using namespace Qt::StringLiterals;

// An empty dismiss function becomes one that does nothing, so the close button and Escape can call
// it without a check.
ContactCardSheet::ContactCardSheet(ContactsService &service, QString contactIdentifier, std::function<void()> dismiss,
                                   QWidget *parent)
    : QWidget(parent),
      m_service(service),
      m_contactIdentifier(std::move(contactIdentifier)),
      m_dismiss(dismiss ? std::move(dismiss) : [] {})
{
    setObjectName(u"contacts.cardSheet"_s);
    setFixedSize(460, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(14, 12, 14, 0);
    bar->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"contacts.cardSheet.close"_s);
    close->setAutoRaise(true);
    close->setIcon(SymbolIcon::icon(u"xmark.circle.fill"_s, ShellColors::secondaryText(palette())));
    close->setIconSize(QSize(16, 16));
    close->setToolTip(localized(u"Закрыть", u"Close"));
    close->setAccessibleName(close->toolTip());
    connect(close, &QToolButton::clicked, this, [this] { m_dismiss(); });
    bar->addWidget(close);
    layout->addLayout(bar);
    // The empty close function keeps the editor from making its own header, which would put a
    // second close button under the bar.
    m_editor = new ContactEditor(m_service, m_contactIdentifier, {}, {}, this);
    layout->addWidget(m_editor, 1);
}

void ContactCardSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape arrives here when the focused child leaves it unhandled. With a modifier held, it
    // takes the default path instead.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContactCardSheet::setContactIdentifier(const QString &contactIdentifier)
{
    if (contactIdentifier == m_contactIdentifier)
        return;
    m_contactIdentifier = contactIdentifier;
    // The new editor starts with its own model and reads the contact when it is first shown.
    auto *fresh = new ContactEditor(m_service, m_contactIdentifier, {}, {}, this);
    layout()->replaceWidget(m_editor, fresh);
    delete m_editor;
    m_editor = fresh;
}

} // namespace talvor
