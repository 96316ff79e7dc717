#include "capture/view/DictationButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QTimerEvent>

namespace talvor {

DictationButton::DictationButton(CaptureDictation &dictation, Style style, QWidget *parent)
    : QAbstractButton(parent), m_dictation(dictation), m_style(style)
{
    setObjectName(QStringLiteral("capture.dictation"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { m_dictation.toggle(); });
    connect(&m_dictation, &CaptureDictation::changed, this, &DictationButton::refresh);
    refresh();
}

QSize DictationButton::sizeHint() const
{
    return m_style == Style::Circle ? QSize(34, 34) : QSize(22, 22);
}

void DictationButton::refresh()
{
    const bool busy = m_dictation.isBusy();
    setToolTip(m_dictation.buttonHelp());
    setAccessibleName(toolTip());
    if (m_style == Style::Circle) {
        setEnabled(!busy);
        if (busy && !m_spinTimer)
            m_spinTimer = startTimer(80);
        if (!busy && m_spinTimer) {
            killTimer(m_spinTimer);
            m_spinTimer = 0;
        }
    }
    update();
}

void DictationButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return QAbstractButton::timerEvent(event);
    m_spinStep = (m_spinStep + 1) % 12;
    update();
}

void DictationButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = m_dictation.isRecording();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_style == Style::Plain) {
        const QString symbol = recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("mic.fill");
        const QColor tint = recording ? ShellColors::red : ShellColors::accent(palette());
        const QSize size(16, 16);
        const QRect at(QPoint(rect().center().x() - 7, rect().center().y() - 7), size);
        painter.drawPixmap(at, SymbolIcon::pixmap(symbol, size, devicePixelRatioF(), tint));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? ShellColors::red : ShellColors::primary(palette(), 0.08));
    painter.drawEllipse(box);
    if (m_spinTimer) {
        // Twelve spokes, the brightest turning.
        const QPointF centre = box.center();
        for (int i = 0; i < 12; ++i) {
            const qreal fade = qreal((i + 12 - m_spinStep) % 12) / 12.0;
            QPen pen(ShellColors::primary(palette(), 0.25 + 0.6 * (1 - fade)), 1.6, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(pen);
            painter.save();
            painter.translate(centre);
            painter.rotate(i * 30.0);
            painter.drawLine(QPointF(0, -4), QPointF(0, -7));
            painter.restore();
        }
        return;
    }
    const QString symbol = recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill");
    const QColor tint = recording ? QColor(Qt::white) : ShellColors::primary(palette());
    const QSize size(14, 14);
    const QRect at(QPoint(rect().center().x() - 6, rect().center().y() - 6), size);
    painter.drawPixmap(at, SymbolIcon::pixmap(symbol, size, devicePixelRatioF(), tint));
}

} // namespace talvor
