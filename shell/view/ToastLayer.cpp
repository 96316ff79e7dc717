/*
 * Paints the current toast as a pill near the bottom of the layer, while the one it replaces fades
 * out beneath it. follow() reacts to the toast centre: it moves the shown pill to m_leaving,
 * measures the new one with makePill() and animates the presence of both. Painting derives
 * position and opacity from that presence, while mouse handling uses the resting place from
 * pillRect(). Pill sizes depend on the layer's width, so a resize measures the shown pill again.
 */
#include "shell/view/ToastLayer.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SoftShadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

namespace talvor {
namespace {

constexpr int symbolSize = 13;
constexpr int spacing = 7;
constexpr int paddingX = 14;
constexpr int paddingY = 9;
// Between the message and the first action, and between actions.
constexpr int actionGap = 12;
// How far below its place a pill starts and ends.
constexpr int travel = 24;

// makePill() measures with this font and paintPill() draws with it; the two must agree, or text
// would outgrow its pill.
QFont messageFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

// The message broken into at most two lines of `width`, the second elided.
QFont actionFont(const QFont &base)
{
    QFont font = messageFont(base);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Lays out one line at a time. A message that fits in `width` yields one entry, because the second
// createLine() is then invalid.
QStringList twoLines(const QString &message, const QFont &font, int width)
{
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textLength() is read, since it decides where the line
        // breaks.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The last line takes the rest of the text, elided.
            lines.append(QFontMetrics(font).elidedText(message.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at the break, which would otherwise widen the measured
        // line.
        lines.append(message.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

ToastLayer::ToastLayer(ToastCenter &toasts, Motion &motion, QWidget *parent)
    : QWidget(parent), m_toasts(toasts), m_motion(motion)
{
    setObjectName(QStringLiteral("shell.toastLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Connecting does not replay earlier changes, so follow() is called once by hand to pick up a
    // toast that is already current.
    connect(&m_toasts, &ToastCenter::currentChanged, this, &ToastLayer::follow);
    follow();
}

// A pill on its way out does not count: follow() has already moved it to m_leaving, so this is
// empty while the last toast fades.
std::optional<QUuid> ToastLayer::shownToastID() const
{
    if (m_shown)
        return m_shown->toast.id;
    return std::nullopt;
}

QStringList ToastLayer::shownLines() const
{
    return m_shown ? m_shown->lines : QStringList();
}

QList<QRect> ToastLayer::actionRects() const
{
    if (!m_shown)
        return {};
    return actionRects(*m_shown, pillRect());
}

QList<QRect> ToastLayer::actionRects(const Pill &pill, const QRect &rect) const
{
    QList<QRect> rects;
    // Works from the right edge inwards, with `right` as the first column past the next action. In
    // a pill 200 wide at x 0 with actions 40 and 30 wide, it starts at 186: the last action covers
    // 156 to 185, the first 104 to 143, leaving 12 columns between them. Prepending keeps the
    // rectangles in the order of the toast's actions, which mouseReleaseEvent() relies on for its
    // index.
    int right = rect.right() - paddingX + 1;
    for (qsizetype i = pill.actionWidths.size() - 1; i >= 0; --i) {
        const int width = pill.actionWidths.at(i);
        rects.prepend(QRect(right - width, rect.top(), width, rect.height()));
        right -= width + actionGap;
    }
    return rects;
}

// Only a toast with actions takes the mouse, and then only within its pill, so clicks elsewhere
// reach the views below. The mask is a fixed region, so this must run again whenever the pill or
// the layer's size changes.
void ToastLayer::updateMouseArea()
{
    const bool choosing = m_shown && !m_shown->toast.actions.isEmpty();
    setAttribute(Qt::WA_TransparentForMouseEvents, !choosing);
    if (choosing)
        setMask(QRegion(pillRect()));
    else
        clearMask();
}

void ToastLayer::mouseReleaseEvent(QMouseEvent *event)
{
    const QList<QRect> rects = actionRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(event->position().toPoint())) {
            m_toasts.trigger(i);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

QRect ToastLayer::pillRect() const
{
    if (!m_shown)
        return {};
    QRect rect(QPoint(0, 0), m_shown->size);
    rect.moveCenter(QPoint(width() / 2, 0));
    rect.moveBottom(height() - bottomPadding - 1);
    return rect;
}

ToastLayer::Pill ToastLayer::makePill(const ToastCenter::Toast &toast) const
{
    Pill pill{toast, {}, {}, {}, 0, {}};
    const QFont font = messageFont(this->font());
    const QFontMetrics metrics(font);
    const QFontMetrics actionMetrics(actionFont(this->font()));
    int actionsWidth = 0;
    for (const QString &action : toast.actions) {
        pill.actionWidths.append(actionMetrics.horizontalAdvance(action));
        actionsWidth += actionGap + pill.actionWidths.last();
    }
    // Actions are measured first because they take their room from the message. A layer 400 wide
    // without actions leaves 400 - 68 - 32 = 300 for text, unless maximumTextWidth is less. The
    // floor of 80 keeps the line width positive in a very narrow layer.
    const int available =
        std::max(80, std::min(maximumTextWidth, width() - 2 * (paddingX + symbolSize + spacing) - 32 - actionsWidth));
    pill.lines = toast.message.isEmpty() ? QStringList() : twoLines(toast.message, font, available);
    int textWidth = 0;
    for (const QString &line : std::as_const(pill.lines))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int textHeight = int(pill.lines.size()) * metrics.height();
    // Text 100 wide without actions gives 13 + 7 + 100 = 120, and 148 with the padding; an action
    // 40 wide adds 52. Without a message the gap after the symbol is dropped too.
    const int contentWidth = symbolSize + (textWidth > 0 ? spacing + textWidth : 0) + actionsWidth;
    pill.size = QSize(contentWidth + 2 * paddingX, std::max(symbolSize, textHeight) + 2 * paddingY);
    return pill;
}

void ToastLayer::follow()
{
    const auto &current = m_toasts.current();
    // A change signal for the toast already on screen must not restart its appearance.
    if (m_shown && current && m_shown->toast.id == current->id)
        return;
    // The animation callbacks write to whatever pill m_leaving holds at that moment, so the older
    // animation is stopped before another pill takes its place.
    if (m_leaving && m_leaving->animation)
        m_leaving->animation->stop();
    m_leaving.reset();
    if (m_shown) {
        if (m_shown->animation)
            m_shown->animation->stop();
        m_leaving = std::move(m_shown);
        m_shown.reset();
        // Starts from the presence reached so far, so a pill replaced halfway through appearing
        // fades from there instead of jumping to full.
        QVariantAnimation *leaving = m_motion.animate(
            this, m_leaving->presence, 0.0, disappearMilliseconds, QEasingCurve::OutCubic,
            [this](const QVariant &value) {
                if (m_leaving)
                    m_leaving->presence = value.toReal();
                update();
            },
            [this] {
                m_leaving.reset();
                update();
            });
        // Without motion the pill has left already.
        if (m_leaving)
            m_leaving->animation = leaving;
    }
    if (current) {
        m_shown = makePill(*current);
        m_shown->animation = m_motion.animate(this, 0.0, 1.0, appearMilliseconds, Motion::bouncySpring(),
                                              [this](const QVariant &value) {
                                                  if (m_shown)
                                                      m_shown->presence = value.toReal();
                                                  update();
                                              });
    }
    updateMouseArea();
    update();
}

void ToastLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The lines follow the width the layer has now.
    if (m_shown) {
        // Only the measurements are taken over; replacing the whole pill would reset its presence
        // and detach its running animation.
        const Pill fitted = makePill(m_shown->toast);
        m_shown->lines = fitted.lines;
        m_shown->actionWidths = fitted.actionWidths;
        m_shown->size = fitted.size;
    }
    updateMouseArea();
}

QRect ToastLayer::placed(const Pill &pill) const
{
    QRect rect(QPoint(0, 0), pill.size);
    rect.moveCenter(QPoint(width() / 2, 0));
    // At presence 1 this equals pillRect(); at 0.5 the pill sits 12 pixels lower, at 0 the full
    // 24. The - 1 is there because moveBottom() sets the last row inside the rectangle.
    rect.moveBottom(height() - bottomPadding - 1 + qRound((1.0 - pill.presence) * travel));
    return rect;
}

void ToastLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The leaving pill is painted first, so the new one covers it where they overlap.
    if (m_leaving)
        paintPill(painter, *m_leaving);
    if (m_shown)
        paintPill(painter, *m_shown);
}

void ToastLayer::paintPill(QPainter &painter, const Pill &pill) const
{
    const QRect rect = placed(pill);
    painter.save();
    // Opacity is limited to 0 to 1, while placed() uses the presence as it is: a value of 1.05
    // lifts the pill one pixel above its resting place.
    painter.setOpacity(std::clamp(pill.presence, 0.0, 1.0));
    SoftShadow::paint(painter, QRectF(rect), rect.height() / 2.0, 12, QPointF(0, 4),
                      ShellColors::withOpacity(Qt::black, 0.18));
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter.fillPath(capsule, ShellColors::glassFill(palette()));
    painter.setPen(QPen(ShellColors::primary(palette(), 0.08), 1));
    painter.drawPath(capsule);

    const QColor tint = pill.toast.isError ? ShellColors::orange : ShellColors::green;
    const QPixmap symbol =
        SymbolIcon::pixmap(pill.toast.icon, QSize(symbolSize, symbolSize), devicePixelRatioF(), tint);
    const int x = rect.left() + paddingX;
    painter.drawPixmap(x, rect.center().y() - symbolSize / 2, symbol);

    const QFont font = messageFont(this->font());
    painter.setFont(font);
    painter.setPen(ShellColors::primary(palette()));
    const QFontMetrics metrics(font);
    // Derived from the moving rectangle, so the labels travel with the pill.
    const QList<QRect> actions = actionRects(pill, rect);
    const int textRight = actions.isEmpty() ? rect.right() : actions.first().left() - actionGap;
    // Centres the block of lines in the pill, which matters when the symbol is taller than the
    // text.
    int y = rect.top() + (rect.height() - int(pill.lines.size()) * metrics.height()) / 2;
    for (const QString &line : pill.lines) {
        painter.drawText(QRect(x + symbolSize + spacing, y, textRight - x - symbolSize - spacing, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
    painter.setFont(actionFont(this->font()));
    painter.setPen(ShellColors::accent(palette()));
    for (qsizetype i = 0; i < actions.size() && i < pill.toast.actions.size(); ++i)
        painter.drawText(actions.at(i), Qt::AlignCenter, pill.toast.actions.at(i));
    painter.restore();
}

} // namespace talvor
