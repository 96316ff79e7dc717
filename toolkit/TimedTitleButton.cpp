/*
 * Paints a title and a right-aligned time by hand, with the height depending on the width.
 * heightForWidth() and paintEvent() share titleWidth() and lineHeight(), so the space asked for
 * and the space drawn in stay in step; change the measures there, not in one caller.
 */
#include "toolkit/TimedTitleButton.h"

#include "toolkit/ShellColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace talvor {

TimedTitleButton::TimedTitleButton(QString title, QString time, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_time(std::move(time))
{
    // The title is never given to QAbstractButton as its text, so assistive tools need it set
    // here.
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

QSize TimedTitleButton::sizeHint() const
{
    return {200, lineHeight() + 4};
}

int TimedTitleButton::heightForWidth(int width) const
{
    // If the time takes 30 px, a width of 236 leaves 200 for the title: a 250 px title gets two
    // lines, a 190 px one gets one.
    const int lines = QFontMetrics(titleFont()).horizontalAdvance(m_title) > titleWidth(width) ? 2 : 1;
    return lines * lineHeight() + 4;
}

void TimedTitleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(titleFont());
    const QRect titleRect(0, 1, titleWidth(width()), 2 * lineHeight());
    QString shown = m_title;
    // Two lines of 200 px hold 400, so a 450 px title is elided, to one average character less
    // than 400 to allow for room lost at the line break.
    if (metrics.horizontalAdvance(m_title) > titleRect.width() * 2)
        shown = metrics.elidedText(m_title, Qt::ElideRight, titleRect.width() * 2 - metrics.averageCharWidth());
    painter.setFont(titleFont());
    painter.setPen(ShellColors::primary(palette()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    painter.setFont(timeFont());
    painter.setPen(ShellColors::secondaryText(palette()));
    painter.drawText(QRect(width() - timeWidth(), 1, timeWidth(), lineHeight()), Qt::AlignRight | Qt::AlignVCenter,
                     m_time);
}

QFont TimedTitleButton::titleFont() const
{
    QFont title = font();
    title.setPixelSize(13);
    return title;
}

QFont TimedTitleButton::timeFont() const
{
    QFont time = font();
    time.setPixelSize(11);
    return time;
}

int TimedTitleButton::lineHeight() const
{
    return QFontMetrics(titleFont()).height();
}

int TimedTitleButton::timeWidth() const
{
    return QFontMetrics(timeFont()).horizontalAdvance(m_time) + 4;
}

int TimedTitleButton::titleWidth(int width) const
{
    // The floor of 40 keeps the title's width positive however narrow the row is.
    return std::max(40, width - timeWidth() - 6);
}

} // namespace talvor
