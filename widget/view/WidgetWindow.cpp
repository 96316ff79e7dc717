/*
 * Joins one agenda view to the data and services around it. An entry from the timeline goes
 * through showEntry(), which builds a presentation for the window's current size and language and
 * hands it to the view. The view's signals come back as links for the opener, a window move, or an
 * intent for the runner, whose reload request goes on to the timeline. The timeline, runner and
 * clock are held by reference and must outlive the window.
 */
#include "widget/view/WidgetWindow.h"

#include "core/LocalizedText.h"
#include "platform/desktop/DesktopServices.h"
#include "store/widgetcontract/CompleteReminderIntent.h"
#include "store/widgetcontract/WidgetLink.h"
#include "widget/model/AgendaTimeline.h"
#include "widget/model/WidgetIntentRunner.h"
#include "widget/view/AgendaWidgetView.h"

#include <QLocale>
#include <QPainter>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>

namespace talvor {

WidgetWindow::WidgetWindow(AgendaTimeline &timeline, WidgetIntentRunner &runner, bool remindersOnly,
                           const Clock &clock, const BundleInfo &bundle, UrlOpener openUrl, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      m_timeline(timeline),
      m_remindersOnly(remindersOnly),
      m_clock(clock),
      m_scheme(WidgetLink::urlScheme(bundle)),
      m_openUrl(openUrl ? std::move(openUrl) : UrlOpener(&DesktopServices::openUrl)),
      m_systemLanguage(QLocale::system().name()),
      m_view(new AgendaWidgetView(this))
{
    setObjectName(remindersOnly ? QStringLiteral("TalvorTasksWidget") : QStringLiteral("TalvorTodayWidget"));
    setWindowTitle(remindersOnly ? localized(u"Задачи в Talvor", u"Tasks in Talvor")
                                 : localized(u"Сегодня в Talvor", u"Today in Talvor"));
    // Keeps the corners outside the rounded rectangle of paintEvent() clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(170, 170);
    resize(340, 200);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    // A frameless window has no border to pull, so the grip is the handle for resizing.
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignRight | Qt::AlignBottom);

    connect(&timeline, &AgendaTimeline::entryChanged, this, &WidgetWindow::showEntry);
    connect(&runner, &WidgetIntentRunner::reloadRequested, &timeline, &AgendaTimeline::reload);
    // The clock is read at the click, so a widget left open overnight passes the current time.
    connect(m_view, &AgendaWidgetView::calendarRequested, this,
            [this] { open(WidgetLink::calendar(m_scheme, m_clock.now())); });
    connect(m_view, &AgendaWidgetView::moveRequested, this, [this] {
        if (windowHandle())
            windowHandle()->startSystemMove();
    });
    connect(m_view, &AgendaWidgetView::newTaskRequested, this, [this] { open(WidgetLink::newTask(m_scheme)); });
    connect(m_view, &AgendaWidgetView::itemRequested, this,
            [this](const WidgetTask &task) { open(WidgetLink::item(m_scheme, task)); });
    // A failed run writes nothing; the row keeps what the last entry said.
    connect(m_view, &AgendaWidgetView::completionRequested, this,
            [&runner](const WidgetTask &task) { (void)runner.perform(CompleteReminderIntent::forRow(task)); });
    // The signal covers later changes only, so the first entry is shown directly, and after
    // resize() because the family comes from the size.
    showEntry(timeline.entry());
}

WidgetFamily WidgetWindow::family() const
{
    return AgendaPresentation::familyFor(width(), height());
}

void WidgetWindow::setSystemLanguage(const QString &language)
{
    m_systemLanguage = language;
    showEntry(m_timeline.entry());
}

void WidgetWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(fill);
    // The 1-pixel pen is centred on the outline, so half a pixel of inset keeps it inside: at a
    // width of 340 the outline runs from 0.5 to 339.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void WidgetWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Showing an entry rebuilds the view's widgets, so a resize does it only when the family
    // changes; otherwise the layouts adapt.
    if (m_shownFamily != family())
        showEntry(m_timeline.entry());
}

void WidgetWindow::showEntry(const AgendaEntry &entry)
{
    m_shownFamily = family();
    m_view->present(AgendaPresentation(entry, m_remindersOnly, *m_shownFamily, m_systemLanguage));
}

void WidgetWindow::open(const QUrl &url)
{
    m_openUrl(url);
}

} // namespace talvor
