/*
 * Paints one contact inside a circle, asking the service for the image by contact id at each paint
 * and keeping no copy, so a repaint picks up whatever the service holds by then. showsImage()
 * makes the same lookup as paintEvent(), which keeps its answer in step with what a repaint would
 * draw.
 */
#include "contacts/view/ContactMiniAvatar.h"

#include "contacts/ContactsService.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QPainterPath>

namespace talvor {

ContactMiniAvatar::ContactMiniAvatar(ContactsService &service, ContactEntry contact, int side, QWidget *parent)
    : QWidget(parent), m_service(service), m_contact(std::move(contact)), m_side(side)
{
    setFixedSize(side, side);
    setAccessibleName(m_contact.name);
}

bool ContactMiniAvatar::showsImage() const
{
    return m_service.image(m_contact.id).has_value();
}

void ContactMiniAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0.5, 0.5, m_side - 1.0, m_side - 1.0);
    if (const std::optional<QImage> image = m_service.image(m_contact.id)) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // The image covers the whole square and its overflow is centred: 100×50 at side 40 becomes
        // 80×40 drawn from x = -20, and the clip cuts off the rest.
        const QSize filled = image->size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height());
        painter.drawImage(target, *image);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::withOpacity(ShellColors::accent(palette()), 0.18));
    painter.drawEllipse(circle);
    QFont font = this->font();
    // Integer arithmetic: side 28 gives 11 px, while side 16 would give 6 and is raised to 8.
    font.setPixelSize(std::max(8, m_side * 2 / 5));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(ShellColors::primary(palette()));
    painter.drawText(rect(), Qt::AlignCenter, m_contact.initials());
}

} // namespace talvor
