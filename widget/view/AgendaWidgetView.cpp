/*
 * Builds the widget's contents as a tree of child widgets from one presentation and turns clicks
 * into signals. present() throws the old tree away and assembles a new one with header(), row()
 * and linkLabel(), so a change in the data means new widgets, not updated ones. Buttons handle
 * their own clicks. Presses on the plain area between them reach the view itself, where the press,
 * move and release handlers share m_pressedAt to tell a tap from a drag.
 */
#include "widget/view/AgendaWidgetView.h"

#include "platform/desktop/PlainToolTip.h"
#include "platform/symbols/SymbolIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QLabel *label(const QString &text, qreal pointScale, bool bold, bool secondary, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    // Titles come from the user's calendars: shown as written, never as markup.
    shown->setTextFormat(Qt::PlainText);
    QFont font = shown->font();
    // The scale is relative to the label's own font: 10 pt becomes 12 pt at 1.2 and 8.5 pt at
    // 0.85.
    font.setPointSizeF(font.pointSizeF() * pointScale);
    font.setBold(bold);
    shown->setFont(font);
    if (secondary)
        shown->setForegroundRole(QPalette::PlaceholderText);
    // The link button under the label has to get the click, so the label takes no mouse events.
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    return shown;
}

// A one-line label that ends in "…" when its text does not fit.
class ElidingLabel : public QLabel {
public:
    ElidingLabel(const QString &text, QWidget *parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

protected:
    // The text is shortened at paint time from the current width, so it follows a resize, while
    // text() keeps the full title.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter),
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

QColor accentOf(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

} // namespace

WidgetLinkButton::WidgetLinkButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// When idle, the button paints nothing and the background shows through. The fill lies under the
// child labels, which paint after their parent.
void WidgetLinkButton::paintEvent(QPaintEvent *)
{
    if (!underMouse() && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken from the text colour, the tint darkens a light palette and lightens a dark one.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void WidgetLinkButton::enterEvent(QEnterEvent *event)
{
    // The fill depends on underMouse(), so crossing the edge needs a repaint; leaveEvent() does
    // the same on the way out.
    update();
    QAbstractButton::enterEvent(event);
}

void WidgetLinkButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

// Copies the state and colour out of the row, so the button does not follow later changes; a new
// state arrives with a new button from present().
CompletionButton::CompletionButton(const AgendaRow &row, const QString &pendingLabel, QWidget *parent)
    : QAbstractButton(parent), m_state(row.completion), m_tint(row.color)
{
    setObjectName(u"widget.complete."_s + row.task.id);
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    // A disabled Qt button still swallows mouse presses, so a click on a pending one does not fall
    // through to the view and count as a calendar tap.
    setEnabled(m_state != CompletionState::Pending);
    setAccessibleName(m_state == CompletionState::Pending ? pendingLabel : row.actionLabel);
    // Reads the accessible name, which therefore has to be set first.
    setToolTip(plainToolTip(accessibleName()));
}

QString CompletionButton::symbolName() const
{
    switch (m_state) {
    case CompletionState::Pending:
        return u"clock"_s;
    case CompletionState::Failed:
        return u"exclamationmark.circle"_s;
    case CompletionState::None:
        break;
    }
    return u"circle"_s;
}

QSize CompletionButton::sizeHint() const
{
    return {24, 24};
}

void CompletionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The accent is looked up at paint time, so a row without a colour of its own follows a
    // palette change.
    const QColor tint = m_tint.value_or(accentOf(this));
    // The 20-pixel symbol sits centred in the 24-pixel button: (24 - 20) / 2 = 2 on each side.
    painter.drawImage(QPoint(2, 2), SymbolIcon::image(symbolName(), QSize(20, 20), devicePixelRatioF(), tint));
}

AgendaWidgetView::AgendaWidgetView(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(14, 12, 14, 12);
}

void AgendaWidgetView::present(const AgendaPresentation &presentation)
{
    // Deleting the old tree also takes it out of m_layout; on the first call the pointer is null
    // and nothing happens. The new m_content must be set before header(), row() and linkLabel()
    // run, because they create their widgets as its children.
    delete m_content;
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(header(presentation));
    // A message replaces both the rows and the more row; the equal stretches above and below
    // centre it.
    if (presentation.message()) {
        stack->addStretch(1);
        stack->addWidget(linkLabel(u"widget.message"_s, *presentation.message(), QString()));
        stack->addStretch(1);
    } else {
        for (const AgendaRow &shown : presentation.rows())
            stack->addWidget(row(shown, presentation.pendingLabel()));
        // Keeps the rows at the top and pushes the more row to the bottom edge.
        stack->addStretch(1);
        if (presentation.moreCount() > 0)
            stack->addWidget(linkLabel(u"widget.more"_s, presentation.openLabel(), presentation.moreText()));
    }
    m_layout->addWidget(m_content);
    // Children made after the view was shown stay hidden until told otherwise.
    m_content->show();
}

void AgendaWidgetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
}

void AgendaWidgetView::mouseMoveEvent(QMouseEvent *event)
{
    // Horizontal and vertical travel are added: with a drag distance of 10, 6 across and 4 down is
    // enough.
    if (m_pressedAt && (event->position().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the signal, so one press asks for one move and its release is not taken
        // for a tap.
        m_pressedAt.reset();
        Q_EMIT moveRequested();
    }
}

void AgendaWidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    // Must be read before the reset. Releasing another button also clears the press, without a
    // tap.
    const bool tapped = m_pressedAt && event->button() == Qt::LeftButton;
    m_pressedAt.reset();
    if (tapped && rect().contains(event->position().toPoint()))
        Q_EMIT calendarRequested();
}

QWidget *AgendaWidgetView::header(const AgendaPresentation &presentation)
{
    auto *bar = new QWidget(m_content);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *title = new WidgetLinkButton(bar);
    title->setObjectName(u"widget.header"_s);
    title->setAccessibleName(presentation.title());
    auto *lines = new QVBoxLayout(title);
    lines->setContentsMargins(2, 0, 6, 0);
    lines->setSpacing(2);
    lines->addWidget(label(presentation.title(), 1.2, true, false, title));
    lines->addWidget(label(presentation.dateText(), 0.85, false, true, title));
    connect(title, &QAbstractButton::clicked, this, &AgendaWidgetView::calendarRequested);
    layout->addWidget(title);
    // Leaves plain background between the title and the add button, where a drag can start.
    layout->addStretch(1);

    auto *add = new QToolButton(bar);
    add->setObjectName(u"widget.add"_s);
    add->setAccessibleName(presentation.addLabel());
    add->setToolTip(presentation.addLabel());
    add->setIcon(SymbolIcon::icon(u"plus.circle"_s, accentOf(this)));
    add->setIconSize(QSize(24, 24));
    add->setAutoRaise(true);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QToolButton::clicked, this, &AgendaWidgetView::newTaskRequested);
    layout->addWidget(add);
    return bar;
}

QWidget *AgendaWidgetView::row(const AgendaRow &shown, const QString &pendingLabel)
{
    auto *line = new QWidget(m_content);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The click handlers below can run after the presentation that owns `shown` is gone, so they
    // capture this copy by value.
    const WidgetTask task = shown.task;
    if (task.isReminder) {
        auto *button = new CompletionButton(shown, pendingLabel, line);
        // The button never undoes: a click while pending does nothing (it is disabled then).
        connect(button, &QAbstractButton::clicked, this, [this, task] { Q_EMIT completionRequested(task); });
        layout->addWidget(button);
    } else {
        auto *bar = new QFrame(line);
        bar->setObjectName(u"widget.bar."_s + task.id);
        bar->setFixedSize(3, 25);
        bar->setAutoFillBackground(true);
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Window, shown.color.value_or(accentOf(this)));
        bar->setPalette(colours);
        layout->addWidget(bar);
    }

    auto *link = new WidgetLinkButton(line);
    link->setObjectName(u"widget.row."_s + task.id);
    link->setAccessibleName(task.title);
    auto *content = new QHBoxLayout(link);
    content->setContentsMargins(2, 2, 2, 2);
    content->setSpacing(4);
    QLabel *title = shown.titleLines > 1 ? label(task.title, 1.0, false, false, link) : new ElidingLabel(task.title, link);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setWordWrap(shown.titleLines > 1);
    // Caps the title at its line count: two lines with a spacing of 17 give 17 * 2 + 2 = 36
    // pixels.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * shown.titleLines + 2);
    // Ignored lets the title shrink below the width of its text, so a long one does not force the
    // widget wider; the stretch of 1 gives it the room the time leaves.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    content->addWidget(title, 1);
    if (!shown.timeText.isEmpty()) {
        QLabel *time = label(shown.timeText, 0.85, false, true, link);
        time->setObjectName(u"widget.time."_s + task.id);
        content->addWidget(time);
    }
    connect(link, &QAbstractButton::clicked, this, [this, task] { Q_EMIT itemRequested(task); });
    layout->addWidget(link, 1);
    return line;
}

QWidget *AgendaWidgetView::linkLabel(const QString &objectName, const QString &text, const QString &trailing)
{
    auto *link = new WidgetLinkButton(m_content);
    link->setObjectName(objectName);
    link->setAccessibleName(text);
    auto *content = new QHBoxLayout(link);
    content->setContentsMargins(2, 2, 2, 2);
    // Without trailing text, as for the message, the label keeps the full font size; the more row
    // shows both of its texts at 0.85.
    QLabel *shown = label(text, trailing.isEmpty() ? 1.0 : 0.85, false, true, link);
    shown->setWordWrap(true);
    content->addWidget(shown, 1);
    if (!trailing.isEmpty())
        content->addWidget(label(trailing, 0.85, false, true, link));
    connect(link, &QAbstractButton::clicked, this, &AgendaWidgetView::calendarRequested);
    return link;
}

} // namespace talvor
