/*
 * Builds the bar above the calendar: the same controls are made twice, as a full and a compact
 * row, and the header shows the full one when it fits. Clicks go to the controller, its hooks or
 * the given popover functions, and the result comes back through refresh(), which the model's
 * signals, the setters and a locale change call. refresh() fills both rows before it chooses
 * between them, because the width of the texts decides the fit. Parts are looked up by object
 * name, so the names given in buildRow() must match those used later.
 */
#include "calendar/canvas/view/CanvasHeader.h"

#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/view/MiniMonthViews.h"
#include "calendar/canvas/view/ShortcutsCard.h"
#include "core/LocalizedText.h"
#include "toolkit/CircleSymbolButton.h"
#include "toolkit/HeaderButton.h"
#include "toolkit/PillButton.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace talvor {

namespace {

using Mode = CalendarViewModel::Mode;

// The week number on a faint capsule.
class WeekBadge : public ShellLabel {
public:
    // The margins are the capsule's padding around the text, and the fixed policy keeps the row
    // from stretching it.
    explicit WeekBadge(QWidget *parent) : ShellLabel(QString(), 11, QFont::Medium, ShellLabel::secondary, parent)
    {
        setContentsMargins(6, 2, 6, 2);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The extra scope ends this painter before the base class paints the text, since a
            // widget can have only one active painter at a time. The radius is half the height,
            // which makes the ends round: 9 for a badge 18 high.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ShellColors::primary(palette(), 0.06));
            const QRectF frame(rect());
            painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        }
        ShellLabel::paintEvent(event);
    }
};

// For example, the compact row's title is "calendar.header.compact.title". The row is part of the
// name, so a lookup cannot confuse the two copies.
QString partName(bool compact, const QString &name)
{
    return QStringLiteral("calendar.header.%1.%2").arg(compact ? QStringLiteral("compact") : QStringLiteral("full"), name);
}

} // namespace

// The compact form folds Week and Month into the menu of a single pill. m_week and m_month are
// created only in the wide form, so code that touches them has to check m_compact first.
ViewSwitcher::ViewSwitcher(CanvasController &controller, bool compact, PresentPopover present, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_compact(compact), m_present(std::move(present))
{
    setObjectName(compact ? QStringLiteral("calendar.switcher.compact") : QStringLiteral("calendar.switcher.wide"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_menu = new QMenu(this);
    for (int count = 1; count <= CalendarViewModel::maximumDayCount; ++count) {
        // Added without text: refresh() writes it, because it depends on the locale. The position
        // in m_dayCountActions is the count minus one, and count is captured by value so each
        // action keeps its own.
        QAction *action = m_menu->addAction(QString());
        m_dayCountActions.append(action);
        connect(action, &QAction::triggered, this, [this, count] { m_controller.chooseDayCount(count); });
    }
    if (compact) {
        m_menu->addSeparator();
        connect(m_menu->addAction(localized(u"Неделя", u"Week")), &QAction::triggered, this,
                [this] { m_controller.chooseMode(Mode::Week); });
        connect(m_menu->addAction(localized(u"Месяц", u"Month")), &QAction::triggered, this,
                [this] { m_controller.chooseMode(Mode::Month); });
        m_dayCount = new PillButton(QString(), this);
        m_dayCount->setObjectName(QStringLiteral("calendar.switcher.menu"));
        m_dayCount->setToolTip(localized(u"Вид календаря", u"Calendar view"));
        m_dayCount->setLeadingSymbol(QStringLiteral("calendar"));
        m_dayCount->setHorizontalPadding(10);
        // This pill stands for whichever mode is current, so it stays selected, and refresh()
        // changes only its title.
        m_dayCount->setSelected(true);
        row->addWidget(m_dayCount);
    } else {
        m_dayCount = new PillButton(QString(), this);
        m_dayCount->setObjectName(QStringLiteral("calendar.switcher.days"));
        m_week = new PillButton(localized(u"Неделя", u"Week"), this);
        m_week->setObjectName(QStringLiteral("calendar.switcher.week"));
        m_month = new PillButton(localized(u"Месяц", u"Month"), this);
        m_month->setObjectName(QStringLiteral("calendar.switcher.month"));
        row->addWidget(m_dayCount);
        row->addWidget(m_week);
        row->addWidget(m_month);
        connect(m_week, &QAbstractButton::clicked, this, [this] { m_controller.chooseMode(Mode::Week); });
        connect(m_month, &QAbstractButton::clicked, this, [this] { m_controller.chooseMode(Mode::Month); });
        // Hovering offers a small month to pick a day from, while a click switches the mode.
        connect(m_month, &PillButton::hovered, this, [this] {
            // Calling an empty std::function throws, so both popover functions are tested before
            // use.
            if (!m_present.present)
                return;
            // Created without a parent: ownership goes to the present function along with the
            // pointer.
            auto *picker = new MiniMonthPopover(m_controller.clock(), m_controller.calendar(), [this](Date day) {
                m_controller.pickDay(day);
                if (m_present.close)
                    m_present.close();
            });
            // A widget without a parent does not inherit the switcher's locale.
            picker->setLocale(locale());
            m_present.present(picker, m_month, Qt::BottomEdge);
        });
    }
    // Opens the menu at the pill's bottom left corner; popup() does not wait for a choice.
    connect(m_dayCount, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_dayCount->mapToGlobal(QPoint(0, m_dayCount->height()))); });
    refresh();
}

// The switcher listens to no model signal itself. CanvasHeader::refresh() calls this for both
// rows, so the hidden one is up to date when it appears.
void ViewSwitcher::refresh()
{
    const CalendarViewModel &model = m_controller.model();
    const Mode mode = model.mode();
    const QString days = CanvasTexts::dayCountText(model.dayCount(), locale());
    // Index 0 is one day, index 2 is three days.
    for (qsizetype index = 0; index < m_dayCountActions.size(); ++index)
        m_dayCountActions.at(index)->setText(CanvasTexts::dayCountText(int(index) + 1, locale()));
    if (m_compact) {
        m_dayCount->setTitle(mode == Mode::Week    ? localized(u"Неделя", u"Week")
                             : mode == Mode::Month ? localized(u"Месяц", u"Month")
                                                   : days);
        return;
    }
    // The pill shows the day count only while that mode is on; in Week or Month it reads "Day" and
    // is not selected.
    m_dayCount->setTitle(mode == Mode::Days ? days : localized(u"День", u"Day"));
    m_dayCount->setSelected(mode == Mode::Days);
    m_week->setSelected(mode == Mode::Week);
    m_month->setSelected(mode == Mode::Month);
}

// Both rows must exist before the first refresh(), which looks up parts in each of them.
CanvasHeader::CanvasHeader(CanvasController &controller, PresentPopover present, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_present(std::move(present))
{
    setObjectName(QStringLiteral("calendar.header"));
    // This is the header's own constant, which hides QWidget::height(); chooseLayout() has to name
    // the base class to reach the function.
    setFixedHeight(height);
    m_full = buildRow(false);
    m_compact = buildRow(true);
    // The full row until the header's first layout chooses.
    m_compact->hide();
    CalendarViewModel &model = controller.model();
    for (auto signal : {&CalendarViewModel::modeChanged, &CalendarViewModel::dayCountChanged,
                        &CalendarViewModel::anchorDateChanged})
        connect(&model, signal, this, &CanvasHeader::refresh);
    refresh();
}

// Makes one complete row. The title and the week badge start empty and the panel buttons ignore
// the current state; refresh() sets all of that. The compact row does without the badge, shows
// Today as a symbol and has tighter spacing.
QWidget *CanvasHeader::buildRow(bool compact)
{
    auto *rowWidget = new QWidget(this);
    rowWidget->setObjectName(partName(compact, QStringLiteral("row")));
    auto *row = new QHBoxLayout(rowWidget);
    row->setSpacing(compact ? 6 : 10);
    row->setContentsMargins(compact ? 10 : 16, 0, compact ? 10 : 16, 0);

    auto *sidebar = HeaderButton::withSymbol(QStringLiteral("sidebar.leading"), 14, true, rowWidget);
    sidebar->setObjectName(partName(compact, QStringLiteral("sidebar")));
    sidebar->setToolTip(localized(u"Показать панель напоминаний", u"Show reminders sidebar"));
    sidebar->setAccessibleName(sidebar->toolTip());
    connect(sidebar, &QAbstractButton::clicked, this, [this] {
        // The hook is looked up at the click and may be empty, in which case the button does
        // nothing.
        if (m_controller.hooks().toggleSidebar)
            m_controller.hooks().toggleSidebar();
    });
    row->addWidget(sidebar);

    auto *title = compact ? new ShellLabel(QString(), 13, QFont::DemiBold, 1.0, rowWidget)
                          : new ShellLabel(QString(), 18, QFont::Bold, 1.0, rowWidget);
    title->setObjectName(partName(compact, QStringLiteral("title")));
    title->setElideMode(Qt::ElideRight);
    row->addWidget(title);

    if (!compact) {
        auto *badge = new WeekBadge(rowWidget);
        badge->setObjectName(partName(compact, QStringLiteral("week")));
        row->addWidget(badge);
    } else {
        // Here the stretch follows the title and pushes the arrows to the trailing side. In the
        // full row it comes after Today, which keeps title, badge, arrows and Today together at
        // the leading side.
        row->addStretch(1);
    }

    auto *back = HeaderButton::withSymbol(QStringLiteral("chevron.left"), 13, false, rowWidget);
    back->setObjectName(partName(compact, QStringLiteral("back")));
    auto *forward = HeaderButton::withSymbol(QStringLiteral("chevron.right"), 13, false, rowWidget);
    forward->setObjectName(partName(compact, QStringLiteral("forward")));
    connect(back, &QAbstractButton::clicked, this, [this] { m_controller.step(-1); });
    connect(forward, &QAbstractButton::clicked, this, [this] { m_controller.step(+1); });
    // A layout of their own keeps the arrows 2 px apart inside a row whose spacing is 10 or 6.
    auto *arrows = new QHBoxLayout;
    arrows->setSpacing(2);
    arrows->addWidget(back);
    arrows->addWidget(forward);
    row->addLayout(arrows);

    QAbstractButton *today = compact
        ? static_cast<QAbstractButton *>(HeaderButton::withSymbol(QStringLiteral("smallcircle.filled.circle"), 13, false,
                                                              rowWidget))
        : HeaderButton::withText(localized(u"Сегодня", u"Today"), 13, rowWidget);
    today->setObjectName(partName(compact, QStringLiteral("today")));
    today->setToolTip(localized(u"Сегодня", u"Today"));
    connect(today, &QAbstractButton::clicked, this, [this] { m_controller.goToToday(); });
    row->addWidget(today);
    if (!compact)
        row->addStretch(1);

    // The shortcuts and the switcher form the view controls, where the tour points.
    auto *controls = new QWidget(rowWidget);
    controls->setObjectName(partName(compact, QStringLiteral("viewControls")));
    auto *controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    controlsRow->setSpacing(6);
    // No tooltip: the card opens at once under its own heading, and a tooltip would be drawn
    // over it.
    auto *shortcuts = new CircleSymbolButton(QStringLiteral("keyboard"), 22, 11, controls);
    shortcuts->setAccessibleName(localized(u"Горячие клавиши", u"Keyboard shortcuts"));
    shortcuts->setObjectName(partName(compact, QStringLiteral("shortcuts")));
    // Hover and click share this, so a click usually follows a hover that has already opened the
    // card. The canvas then finds the popover open at the same anchor and deletes the second card.
    // The card is created only when there is a function to take it.
    const auto showShortcuts = [this, shortcuts] {
        if (m_present.present)
            m_present.present(new ShortcutsCard, shortcuts, Qt::BottomEdge);
    };
    connect(shortcuts, &CircleSymbolButton::hovered, this, showShortcuts);
    connect(shortcuts, &QAbstractButton::clicked, this, showShortcuts);
    controlsRow->addWidget(shortcuts);
    controlsRow->addWidget(new ViewSwitcher(m_controller, compact, m_present, controls));
    // The controls keep their size; in a narrow canvas the title gives way (it elides).
    controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(controls);

    auto *notes = HeaderButton::withSymbol(QStringLiteral("sidebar.trailing"), 14, true, rowWidget);
    notes->setObjectName(partName(compact, QStringLiteral("notes")));
    notes->setToolTip(localized(u"Показать панель заметок", u"Show the notes panel"));
    connect(notes, &QAbstractButton::clicked, this, [this] {
        if (m_controller.hooks().showNotesPanel)
            m_controller.hooks().showNotesPanel();
    });
    row->addWidget(notes);
    return rowWidget;
}

void CanvasHeader::setSidebarCollapsed(bool collapsed)
{
    m_sidebarCollapsed = collapsed;
    refresh();
}

void CanvasHeader::setNotesPanelHidden(bool hidden)
{
    m_notesPanelHidden = hidden;
    refresh();
}

// isVisibleTo() asks whether the row itself is hidden, so the answer also holds while the whole
// header is off screen, where isVisible() would be false.
bool CanvasHeader::isCompact() const
{
    return m_compact->isVisibleTo(this);
}

// Returns the full row's controls even while the compact row is shown.
QWidget *CanvasHeader::viewControls() const
{
    return m_full->findChild<QWidget *>(partName(false, QStringLiteral("viewControls")));
}

// Finding it by type is enough, as each row holds one switcher.
ViewSwitcher *CanvasHeader::switcher() const
{
    return (isCompact() ? m_compact : m_full)->findChild<ViewSwitcher *>();
}

QString CanvasHeader::title() const
{
    return CanvasTexts::headerTitle(m_controller.model().anchorDate(), locale(), m_controller.calendar());
}

QString CanvasHeader::weekBadge() const
{
    return CanvasTexts::weekBadge(m_controller.model().anchorDate(), m_controller.calendar());
}

// Brings both rows to the current state, the hidden one too, since its texts are needed when it is
// measured or shown.
void CanvasHeader::refresh()
{
    const QString shownTitle = title();
    const QString shownWeek = weekBadge();
    for (bool compact : {false, true}) {
        QWidget *row = compact ? m_compact : m_full;
        // Both rows have a title, so the result is used untested; the badge exists only in the
        // full row and is tested.
        row->findChild<QLabel *>(partName(compact, QStringLiteral("title")))->setText(shownTitle);
        if (auto *badge = row->findChild<QLabel *>(partName(compact, QStringLiteral("week"))))
            badge->setText(shownWeek);
        // Each panel button is there only while its panel is hidden.
        row->findChild<QWidget *>(partName(compact, QStringLiteral("sidebar")))->setVisible(m_sidebarCollapsed);
        row->findChild<QWidget *>(partName(compact, QStringLiteral("notes")))->setVisible(m_notesPanelHidden);
        row->findChild<ViewSwitcher *>()->refresh();
    }
    // With the sidebar collapsed the full row starts 160 px in instead of 16. The margin is part
    // of its size hint, so collapsing the sidebar can by itself tip the header into the compact
    // row. The compact row keeps its own margins.
    m_full->layout()->setContentsMargins(m_sidebarCollapsed ? 160 : 16, 0, 16, 0);
    chooseLayout();
}

// The header takes ownership: the control before is deleted, and null just removes it.
void CanvasHeader::setFocusControl(QWidget *control)
{
    delete m_focus;
    m_focus = control;
    if (control) {
        control->setParent(this);
        // setParent() hides a widget, so it must be shown again.
        control->show();
    }
    chooseLayout();
}

void CanvasHeader::chooseLayout()
{
    // Before its first layout the header has no width it shows at: the rows would be measured
    // and laid out for nothing.
    if (!testAttribute(Qt::WA_Resized))
        return;
    QRect rows = rect();
    if (m_focus) {
        // The control keeps the trailing edge; the rows share what is left.
        constexpr int trailingPadding = 10;
        // The size hint, but no less than an explicitly set minimum.
        const QSize size = m_focus->sizeHint().expandedTo(m_focus->minimumSize());
        m_focus->setGeometry(QRect(QPoint(width() - trailingPadding - size.width(), (QWidget::height() - size.height()) / 2),
                                   size));
        // QRect::right() is inclusive, so the rows end one pixel before the control. With a width
        // of 800 and a control 90 wide, the control starts at 700, the right edge is 699 and the
        // rows get 700 px.
        rows.setRight(m_focus->x() - 1);
    }
    // The full row is measured even while hidden, so a header that grows returns to it. With 700
    // px available, a hint of 700 still fits and one of 720 gives the compact row.
    const bool fits = m_full->sizeHint().width() <= rows.width();
    m_full->setVisible(fits);
    m_compact->setVisible(!fits);
    QWidget *shown = fits ? m_full : m_compact;
    // Only the shown row is laid out; the other gets its geometry when it is chosen.
    shown->setGeometry(rows);
}

void CanvasHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseLayout();
}

void CanvasHeader::changeEvent(QEvent *event)
{
    // The title, the badge and the day counts are texts made in code, so a new locale has to write
    // them again; that can change their widths and with them the choice of row.
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace talvor
