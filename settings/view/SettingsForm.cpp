#include "settings/view/SettingsForm.h"

#include "shell/toolkit/ShellColors.h"
#include "shell/toolkit/ShellLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvor {

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
}

QWidget *SettingsForm::addSection(const QString &header, QWidget *content, const QString &name)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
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

SettingsGroup::SettingsGroup(QWidget *parent) : QWidget(parent) {}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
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

} // namespace talvor
