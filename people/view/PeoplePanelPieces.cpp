/*
 * Builds and paints the small widgets that people panels are put together from. The free functions
 * assemble ready-styled labels, symbol buttons and a header row, and hand them to their Qt parent,
 * which then owns them. The chip, avatar and row classes draw themselves from a few stored values.
 * Colours are looked up in the palette during painting, so setters only store a value and request
 * a repaint. A chip's size hint and its painting share the same margins and font sizes, so a
 * change to one has to be made in the other.
 */
#include "people/view/PeoplePanelPieces.h"

#include "people/view/PersonNodePainter.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>


namespace talvor {
namespace {

using namespace Qt::StringLiterals;


} // namespace

namespace PeoplePanelPieces {

// `close` must hold a callable, since a click invokes it unchecked.
QWidget *header(const QString &title, const QString &objectName, std::function<void()> close, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    ShellLabel *label = text(title, 15, row, 1.0, QFont::DemiBold);
    label->setObjectName(objectName + u".title"_s);
    // The stretch of 1 gives the title the spare width, which keeps the button at the trailing
    // edge.
    layout->addWidget(label, 1);
    SymbolButton *closeButton = symbolButton(u"xmark.circle.fill"_s, 16, QString(), row);
    closeButton->setObjectName(objectName + u".close"_s);
    // Set after symbolButton(), which falls back to the symbol's name as the accessible name when
    // the tooltip is empty, as here.
    closeButton->setAccessibleName(u"Close"_s);
    // With `row` as the context object, the connection and the callback it holds end with the row.
    QObject::connect(closeButton, &SymbolButton::clicked, row, [close = std::move(close)] { close(); });
    layout->addWidget(closeButton);
    return row;
}

ShellLabel *caption(const QString &caption, QWidget *parent)
{
    return text(caption, 11, parent, ShellLabel::secondary);
}

ShellLabel *text(const QString &text, int pixelSize, QWidget *parent, qreal opacity, QFont::Weight weight)
{
    auto *label = new ShellLabel(text, pixelSize, weight, opacity, parent);
    // Plain text keeps markup characters in a title or name as they were typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

SymbolButton *symbolButton(const QString &symbol, int pixelSize, const QString &toolTip, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, pixelSize, parent);
    button->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    // The frame leaves 4 px on either side of the symbol: 16 px gives a frame of 24.
    button->setFrameWidth(pixelSize + 8);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip.isEmpty() ? symbol : toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace PeoplePanelPieces

PanelChip::PanelChip(Shape shape, QString mark, QString title, QWidget *parent)
    : QAbstractButton(parent), m_shape(shape), m_mark(std::move(mark))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Tiles stretch to share their row's width, while capsules keep the width of their size hint.
    setSizePolicy(shape == Shape::Tile ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelChip::setDot(const QColor &color)
{
    m_dot = color;
    update();
}

void PanelChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QColor PanelChip::tint() const
{
    // Without a dot the accent colour is read from the current palette at each call.
    return m_dot.value_or(ShellColors::accent(palette()));
}

QSize PanelChip::sizeHint() const
{
    QFont small = font();
    if (m_shape == Shape::Tile) {
        small.setPixelSize(9);
        // At least 48 px wide: a 30 px title needs 38 and gets 48, a 60 px title gets 68. The
        // height stacks a 7 px margin, the 20 px mark band, a 3 px gap, the title and 7 px below.
        return {qMax(48, QFontMetrics(small).horizontalAdvance(text()) + 8), 7 + 20 + 3 + QFontMetrics(small).height() + 7};
    }
    small.setPixelSize(11);
    QFont markFont = font();
    markFont.setPixelSize(12);
    const int width = QFontMetrics(markFont).horizontalAdvance(m_mark) + 4 + QFontMetrics(small).horizontalAdvance(text());
    // The 20 px added here, with the 4 px gap, are the 24 px that paintEvent() takes off beside
    // the mark, so at this width the title's space equals its measured width.
    return {9 + width + 9 + 2, 5 + qMax(QFontMetrics(small).height(), QFontMetrics(markFont).height()) + 5};
}

void PanelChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px because the outline is centred on the box's edge: a 1.5 px pen reaches 0.75 px
    // outside it and would otherwise be clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = m_shape == Shape::Tile ? 9 : box.height() / 2;
    const QColor fill = m_selected ? ShellColors::withOpacity(tint(), m_dot ? 0.2 : 0.22)
                                   : ShellColors::primary(palette(), 0.05);
    painter.setBrush(fill);
    painter.setPen(m_selected ? QPen(tint(), m_shape == Shape::Tile ? 1.5 : 1.2) : Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
    FocusRing::paint(painter, *this, box, radius);

    QFont titleFont = font();
    // Replaces the outline pen, which is tinted when selected and absent otherwise; without a pen
    // no text would be drawn.
    painter.setPen(ShellColors::primary(palette()));
    if (m_shape == Shape::Capsule) {
        QFont markFont = font();
        markFont.setPixelSize(12);
        titleFont.setPixelSize(11);
        titleFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        const int markWidth = QFontMetrics(markFont).horizontalAdvance(m_mark);
        painter.setFont(markFont);
        painter.drawText(QRectF(10, 0, markWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_mark);
        painter.setFont(titleFont);
        painter.drawText(QRectF(10 + markWidth + 4, 0, width() - markWidth - 24, height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, width() - markWidth - 24));
        return;
    }
    const QRectF top(0, 7, width(), 20);
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_dot);
        // A 15 px disc centred in the mark band, from y 9.5 to 24.5.
        painter.drawEllipse(QRectF(width() / 2.0 - 7.5, top.center().y() - 7.5, 15, 15));
        // The title below needs a pen again after the disc was drawn without one.
        painter.setPen(ShellColors::primary(palette()));
    } else {
        QFont markFont = font();
        markFont.setPixelSize(17);
        painter.setFont(markFont);
        painter.drawText(top, Qt::AlignCenter, m_mark);
    }
    titleFont.setPixelSize(9);
    painter.setFont(titleFont);
    // The band ends at y 27, so the title starts at 30. With a title 11 px high the hint is 48,
    // which leaves a rectangle of 13 px.
    painter.drawText(QRectF(2, top.bottom() + 3, width() - 4, height() - top.bottom() - 3 - 5), Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, width() - 4));
}

PersonAvatarView::PersonAvatarView(QString name, int side, QWidget *parent, std::optional<QImage> photo)
    : QWidget(parent), m_name(std::move(name)), m_photo(std::move(photo))
{
    setFixedSize(side, side);
}

void PersonAvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPersonAvatar(painter, QRectF(rect()), m_name, m_photo);
}

PanelRow::PanelRow(qreal opacity, int radius, QWidget *parent) : QWidget(parent), m_opacity(opacity), m_radius(radius)
{
}

void PanelRow::setFillOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void PanelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::primary(palette(), m_opacity));
    // Qt paints a parent before its child widgets, so the fill stays behind the row's content.
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace talvor
