/*
 * Lays out a settings pane as a vertical stack of headed, tinted groups and supplies the labels,
 * buttons and confirmation box that panes share. addSection and addBlock append to the one box
 * layout made in the constructor, so the order of the calls is the order on screen. Widgets handed
 * in are reparented, which passes their ownership to the form or to a group in it.
 */
#include "settings/view/SettingsForm.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

// The layout must stay a QVBoxLayout, because addSection and addBlock static_cast layout() to that
// type.
SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
}

QWidget *SettingsForm::addSection(const QString &header, QWidget *content, const QString &name)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The gap comes on top of the layout's own spacing of 6 and is left out only when the form is
    // empty. A headed first section leaves a count of 2, so the next one gets the 14; a hidden
    // block counts too.
    if (layout->count() > 0)
        layout->addSpacing(14);
    if (!header.isEmpty()) {
        auto *label = new ShellLabel(header, 11, QFont::DemiBold, ShellLabel::secondary, this);
        label->setContentsMargins(8, 0, 0, 0);
        layout->addWidget(label);
    }
    auto *group = new SettingsGroup(this);
    if (!name.isEmpty())
        group->setObjectName(name);
    auto *inner = new QVBoxLayout(group);
    inner->setContentsMargins(14, 10, 14, 10);
    content->setParent(group);
    inner->addWidget(content);
    layout->addWidget(group);
    return group;
}

void SettingsForm::addBlock(QWidget *block)
{
    // No spacing of its own: a hidden block leaves the sections around it as they were.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    block->setParent(this);
    layout->addWidget(block);
}

SettingsGroup::SettingsGroup(QWidget *parent) : QWidget(parent) {}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen 1 wide is centred on the path, so the half pixel inset keeps the outline inside the
    // widget. At a width of 100 the sides run at 0.5 and 99.5 and cover 0 to 1 and 99 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, ShellColors::primary(palette(), 0.045));
    painter.setPen(QPen(ShellColors::primary(palette(), 0.10), 1));
    painter.drawPath(shape);
}

ShellLabel *settingsNote(const QString &text, QWidget *parent, int pixelSize)
{
    auto *label = new ShellLabel(text, pixelSize, QFont::Normal, ShellLabel::secondary, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton *settingsButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(name);
    return pushButton;
}

bool confirmDestructive(QWidget *parent, const QString &title, const QString &message, const QString &destructive)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    if (!message.isEmpty())
        box.setInformativeText(message);
    const QAbstractButton *chosen = box.addButton(destructive, QMessageBox::DestructiveRole);
    // Cancel is the default, so Enter destroys nothing. As the only reject button it is also what
    // Escape chooses, which makes dismissing the box return false.
    box.setDefaultButton(box.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole));
    box.exec();
    return box.clickedButton() == chosen;
}

ShellLabel *supportSentence(const QString &address, QWidget *parent, int pixelSize)
{
    return settingsNote(localized(u"Есть вопрос или техническая неисправность? Опишите её по адресу ",
                                  u"Have a question or technical problem? Describe it at ") +
                            address + u'.',
                        parent, pixelSize);
}

ShellLabel *supportMailLink(const QString &address, QWidget *parent, int pixelSize)
{
    QUrl mail;
    mail.setScheme(u"mailto"_s);
    mail.setPath(address);
    mail.setQuery(u"subject=Talvor"_s);
    // Both markers are filled by a single arg call, so a percent escape in the encoded address
    // cannot be taken for the second marker. The visible copy is HTML escaped instead, because it
    // is shown as text.
    auto *link = new ShellLabel(u"<a href=\"%1\">%2</a>"_s.arg(mail.toString(QUrl::FullyEncoded), address.toHtmlEscaped()),
                                pixelSize, QFont::Normal, 1.0, parent);
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    return link;
}

} // namespace talvor
