/*
 * Paints the recording state and, for the circle, a spinner driven by a widget timer.
 * `m_spinTimer` is both the timer's id and the busy flag: `setBusy` starts and ends it,
 * `timerEvent` advances the step, and the paint event and `isSpinning` read it. Clicks do not
 * change the recording state here; the owner reports it through `setRecording`.
 */
#include "toolkit/MicrophoneButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QTimerEvent>

namespace talvor {

MicrophoneButton::MicrophoneButton(Style style, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setCursor(Qt::PointingHandCursor);
    // A click leaves the focus where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
}

QSize MicrophoneButton::sizeHint() const
{
    return m_style == Style::Circle ? QSize(34, 34) : QSize(22, 22);
}

void MicrophoneButton::setRecording(bool recording)
{
    m_recording = recording;
    update();
}

void MicrophoneButton::setBusy(bool busy)
{
    if (m_style != Style::Circle)
        return;
    // Ending the busy state also enables the button, even if the caller had disabled it for
    // another reason.
    setEnabled(!busy);
    // A repeated `setBusy(true)` must not start a second timer, as the first one's id would be
    // lost and it could not be stopped.
    if (busy && !m_spinTimer)
        m_spinTimer = startTimer(80);
    if (!busy && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
}

void MicrophoneButton::timerEvent(QTimerEvent *event)
{
    // The base class runs timers of its own, so other ids are passed on.
    if (event->timerId() != m_spinTimer)
        return QAbstractButton::timerEvent(event);
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_spinStep = (m_spinStep + 1) % 12;
    update();
}

void MicrophoneButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_style == Style::Plain) {
        const QString symbol = m_recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("mic.fill");
        const QColor tint = m_recording ? ShellColors::red : ShellColors::accent(palette());
        const QSize size(16, 16);
        // The integer centre of a 22 px side is 10, so 16 px starting at 3 leave 3 px on both
        // sides.
        const QRect at(QPoint(rect().center().x() - 7, rect().center().y() - 7), size);
        painter.drawPixmap(at, SymbolIcon::pixmap(symbol, size, devicePixelRatioF(), tint));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_recording ? ShellColors::red : ShellColors::primary(palette(), 0.08));
    painter.drawEllipse(box);
    if (m_spinTimer) {
        // Twelve spokes, the brightest turning.
        const QPointF centre = box.center();
        for (int i = 0; i < 12; ++i) {
            // Adding 12 keeps the remainder from going negative. At step 3, spoke 3 gets 0 and
            // opacity 0.85, while spoke 2 gets 11/12 and about 0.30.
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
    const QString symbol = m_recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill");
    const QColor tint = m_recording ? QColor(Qt::white) : ShellColors::primary(palette());
    const QSize size(14, 14);
    // In a 34 px circle the centre is 16, so the 14 px symbol starts at 10 and leaves 10 px on
    // both sides.
    const QRect at(QPoint(rect().center().x() - 6, rect().center().y() - 6), size);
    painter.drawPixmap(at, SymbolIcon::pixmap(symbol, size, devicePixelRatioF(), tint));
}

} // namespace talvor
