/*
 * Measures and paints a capsule as one row of parts: symbol, title, count and trailing symbol.
 * `widthFor` adds up the parts and `paintEvent` draws them from left to right with the same fonts,
 * sizes and gaps, so a change to one must be made in the other. Setters that can alter the width
 * announce a new size hint and repaint; those for the selection only repaint.
 */
#include "toolkit/CapsuleButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace talvor {
namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;
constexpr int spacing = 4;

// Changes a copy, so the widget's own font stays as it is; only its size and weight are replaced.
QFont sized(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

CapsuleButton::CapsuleButton(Look look, QWidget *parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setCursor(Qt::PointingHandCursor);
    // Reached by the Tab key only: a click leaves the focus where it was, for instance in a text
    // field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleButton::setSymbol(const QString &symbol)
{
    m_look.symbol = symbol;
    updateGeometry();
    update();
}

void CapsuleButton::setTrailingSymbol(const QString &symbol)
{
    m_trailing = symbol;
    updateGeometry();
    update();
}

void CapsuleButton::setTitle(const QString &title)
{
    m_title = title;
    // Set whether or not the title is shown, so that a capsule reduced to its symbol still has a
    // name for assistive technology.
    setAccessibleName(title);
    updateGeometry();
    update();
}

void CapsuleButton::setShowsTitle(bool shows)
{
    if (shows == m_showsTitle)
        return;
    m_showsTitle = shows;
    updateGeometry();
    update();
}

void CapsuleButton::setCount(std::optional<qsizetype> count)
{
    m_count = count;
    updateGeometry();
    update();
}

QString CapsuleButton::countText() const
{
    // Missing, zero and negative counts all give an empty text, for which neither the measuring
    // nor the painting leaves room.
    return m_count && *m_count > 0 ? QString::number(*m_count) : QString();
}

void CapsuleButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void CapsuleButton::setSelectedFill(const std::optional<QColor> &fill)
{
    m_selectedFill = fill;
    update();
}

int CapsuleButton::widthFor(bool withTitle) const
{
    // A gap goes only between parts that are present. A symbol of 10 and a title 40 wide give 16 +
    // 10 + 4 + 40 = 70. The order does not matter for the sum, so `symbolTrails` is not asked
    // here.
    QList<int> parts;
    if (!m_look.symbol.isEmpty())
        parts.append(m_look.symbolSize);
    // The same 8 pixels at which `paintEvent` draws the trailing symbol.
    if (!m_trailing.isEmpty())
        parts.append(8);
    if (withTitle && !m_title.isEmpty())
        parts.append(QFontMetrics(sized(font(), m_look.titleSize, QFont::Medium)).horizontalAdvance(m_title));
    if (const QString count = countText(); !count.isEmpty())
        parts.append(QFontMetrics(sized(font(), 10, QFont::Normal)).horizontalAdvance(count));
    int width = 2 * horizontalPadding;
    for (qsizetype i = 0; i < parts.size(); ++i)
        width += parts.at(i) + (i > 0 ? spacing : 0);
    return width;
}

QSize CapsuleButton::sizeHint() const
{
    const int textHeight = QFontMetrics(sized(font(), m_look.titleSize, QFont::Medium)).height();
    // The title's height counts even while the title is hidden, so that showing or hiding it
    // changes the width alone.
    return {widthFor(m_showsTitle), std::max(textHeight, m_look.symbolSize) + 2 * verticalPadding};
}

void CapsuleButton::changeEvent(QEvent *event)
{
    // The pixel sizes are fixed, but another font family still changes the widths of the texts.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The pressed shade applies only to an unselected capsule; a selected one keeps its fill while
    // held down.
    const QColor fill = m_selected ? m_selectedFill.value_or(ShellColors::accent(pal))
                                   : ShellColors::primary(pal, isDown() ? 0.14 : 0.07);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.fillPath(capsule, fill);
    QColor ink = m_selected ? QColor(Qt::white) : ShellColors::primary(pal);
    if (!isEnabled())
        ink = ShellColors::withOpacity(ink, 0.4);

    // The left edge of the next part: each part drawn moves it on by its own width and a gap.
    int x = horizontalPadding;
    const int middle = height() / 2;
    const auto drawSymbol = [&](const QString &symbol, int size) {
        // Centred on the height: at 22 pixels a symbol of 10 starts at 11 - 5 = 6.
        painter.drawPixmap(x, middle - size / 2,
                           SymbolIcon::pixmap(symbol, QSize(size, size), devicePixelRatioF(), ink));
        x += size + spacing;
    };
    if (!m_look.symbol.isEmpty() && !m_look.symbolTrails)
        drawSymbol(m_look.symbol, m_look.symbolSize);
    if (m_showsTitle && !m_title.isEmpty()) {
        const QFont titleFont = sized(font(), m_look.titleSize, QFont::Medium);
        painter.setFont(titleFont);
        painter.setPen(ink);
        const int width = QFontMetrics(titleFont).horizontalAdvance(m_title);
        painter.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        x += width + spacing;
    }
    if (const QString count = countText(); !count.isEmpty()) {
        const QFont countFont = sized(font(), 10, QFont::Normal);
        painter.setFont(countFont);
        // Takes 0.7 of the alpha the ink already has, so that the count of a disabled button fades
        // along with its title.
        painter.setPen(ShellColors::withOpacity(ink, ink.alphaF() * 0.7));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
        x += QFontMetrics(countFont).horizontalAdvance(count) + spacing;
    }
    if (!m_look.symbol.isEmpty() && m_look.symbolTrails)
        drawSymbol(m_look.symbol, m_look.symbolSize);
    if (!m_trailing.isEmpty())
        drawSymbol(m_trailing, 8);
    // Painted last, so that the fill does not cover it.
    FocusRing::paint(painter, *this, frame, frame.height() / 2);
}

} // namespace talvor
