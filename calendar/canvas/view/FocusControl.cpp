/*
 * Shows one of two toolbar buttons, depending on whether a countdown is active, and a popover
 * whose content is built to match. The timer holds the countdown state: its signals lead to
 * followTimer, which switches the buttons and, in an open popover, the form. The forms act on the
 * timer and are built anew rather than updated, apart from the labels that follow a signal. The
 * chosen length is kept in the control, so it survives the rebuilding of the idle form, whose
 * pills and slider are set from it.
 */
#include "calendar/canvas/view/FocusControl.h"

#include "core/LocalizedText.h"
#include "shell/focus/PomodoroTimer.h"
#include "toolkit/HeaderButton.h"
#include "toolkit/PillButton.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/ToolBarButton.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace talvor {

namespace {

// These lie within the slider's range and on its steps of 5, so the slider can stand exactly on a
// chosen preset.
constexpr std::array<int, 6> presets{10, 20, 30, 40, 50, 60};

// The countdown's progress: a faint track and an accent arc from the top, clockwise.
class ProgressRing : public QWidget {
public:
    ProgressRing(PomodoroTimer &timer, QWidget *parent) : QWidget(parent), m_timer(timer)
    {
        setObjectName(QStringLiteral("calendar.focus.ring"));
        setFixedSize(20, 20);
        // update() is overloaded, so the variant without arguments is picked by name. It merely
        // schedules a repaint; the progress is read from the timer when painting.
        connect(&timer, &PomodoroTimer::remainingChanged, this, qOverload<>(&QWidget::update));
        connect(&timer, &PomodoroTimer::totalChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 3 px pen falls outside the path, so an inset of 1.5 px keeps the whole
        // stroke inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(ShellColors::primary(palette(), 0.12), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(circle);
        painter.setPen(QPen(ShellColors::accent(palette()), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(circle, 90 * 16, -int(std::round(m_timer.progress() * 360 * 16)));
    }

private:
    PomodoroTimer &m_timer;
};

} // namespace

// Both buttons stand in the row from the start and followTimer hides one of them, so changing
// state needs no change to the layout.
FocusControl::FocusControl(PomodoroTimer &timer, QWidget &popoverHost, QWidget *parent)
    : QWidget(parent), m_timer(timer), m_host(popoverHost)
{
    setObjectName(QStringLiteral("calendar.focusControl"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_idleButton = new ToolBarButton(QStringLiteral("timer"), this);
    m_idleButton->setToolTip(localized(u"Таймер фокуса", u"Focus timer"));
    m_idleButton->setAccessibleName(m_idleButton->toolTip());
    m_activeButton = new ToolBarButton(QStringLiteral("timer.circle.fill"), this);
    row->addWidget(m_idleButton);
    row->addWidget(m_activeButton);
    for (ToolBarButton *button : {m_idleButton, m_activeButton})
        connect(button, &QAbstractButton::clicked, this, &FocusControl::openPopover);
    // Pausing and resuming come with the first signal, the time left with the second; both matter
    // to isCountdownActive.
    connect(&timer, &PomodoroTimer::runningChanged, this, &FocusControl::followTimer);
    connect(&timer, &PomodoroTimer::remainingChanged, this, &FocusControl::followTimer);
    // The timer may already be counting when the control is built, so the buttons are set without
    // waiting for a signal.
    followTimer();
}

// Dividing by 5, rounding and multiplying back snaps the value: 47 becomes 9.4, then 9, then 45,
// while 48 becomes 9.6, then 10, then 50.
int FocusControl::minutesFromSlider(double value)
{
    return int(std::round(value / 5)) * 5;
}

void FocusControl::setMinutes(int minutes)
{
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    refreshIdleFormLater();
}

// The conditions are checked when the queued call runs, not when it is posted: by then the popover
// may be closed or show the active form, which must not be replaced. With the control as context,
// the call is dropped if the control is destroyed first.
void FocusControl::refreshIdleFormLater()
{
    // After the event that led here: its sender may be part of the form.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_popover && m_popover->isOpen() && !m_showsActiveForm)
                m_popover->setContent(buildIdleForm());
        },
        Qt::QueuedConnection);
}

// A paused countdown is not running but has time left, so it counts as active too.
bool FocusControl::isCountdownActive() const
{
    return m_timer.running() || m_timer.remaining() > 0;
}

ToolBarButton *FocusControl::button() const
{
    return isCountdownActive() ? m_activeButton : m_idleButton;
}

// Runs at every change of the time left, so it must stay cheap: the tooltip is renewed each time,
// but the form is rebuilt just when the active state differs from the form shown.
void FocusControl::followTimer()
{
    const bool active = isCountdownActive();
    m_idleButton->setVisible(!active);
    m_activeButton->setVisible(active);
    m_activeButton->setToolTip(m_timer.remainingText());
    m_activeButton->setAccessibleName(localized(u"Таймер фокуса", u"Focus timer"));
    if (m_popover && m_popover->isOpen() && active != m_showsActiveForm) {
        m_showsActiveForm = active;
        m_popover->setContent(active ? buildActiveForm() : buildIdleForm());
        // The button the popover was opened at has just been hidden, so it is opened again at the
        // one now visible.
        m_popover->open(button(), Qt::BottomEdge);
    }
}

FocusControl::~FocusControl()
{
    // The popover is a child of the host, not of this control, so Qt would not delete it along
    // with the control. If the host went first, the QPointer is null and the delete does nothing.
    delete m_popover;
}

void FocusControl::openPopover()
{
    if (!m_popover) {
        m_popover = new Popover(&m_host);
        m_popover->setObjectName(QStringLiteral("calendar.focus.popover"));
    }
    // Taken at every opening, since the host may have been resized since the last one.
    m_popover->setGeometry(m_host.rect());
    // Recorded before the popover opens, because followTimer and the queued refresh rely on it to
    // know which form is up.
    m_showsActiveForm = isCountdownActive();
    m_popover->setContent(m_showsActiveForm ? buildActiveForm() : buildIdleForm());
    m_popover->open(button(), Qt::BottomEdge);
}

QWidget *FocusControl::buildActiveForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("calendar.focus.active"));
    auto *row = new QHBoxLayout(form);
    row->setContentsMargins(26, 21, 26, 21);
    row->setSpacing(8);
    row->addWidget(new ProgressRing(m_timer, form));
    auto *time = new ShellLabel(m_timer.remainingText(), 14, QFont::DemiBold, 1.0, form);
    time->setObjectName(QStringLiteral("calendar.focus.remaining"));
    // Digits of one width keep their places as the time changes.
    time->setMinimumWidth(QFontMetrics(time->font()).horizontalAdvance(QStringLiteral("000:00")));
    // The label is the connection's context, so the connection ends when the label is deleted with
    // its form.
    connect(&m_timer, &PomodoroTimer::remainingChanged, time,
            [this, time] { time->setText(m_timer.remainingText()); });
    row->addWidget(time);
    // Read once for this form: the symbol and tooltip do not follow the timer themselves. A pause
    // with time left keeps the countdown active, so followTimer does not rebuild the form, and the
    // click handler does.
    const bool running = m_timer.running();
    auto *pause = HeaderButton::withSymbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 13,
                                       false, form);
    pause->setObjectName(QStringLiteral("calendar.focus.pauseResume"));
    pause->setToolTip(running ? localized(u"Пауза", u"Pause") : localized(u"Продолжить", u"Resume"));
    connect(pause, &QAbstractButton::clicked, this, [this] {
        if (m_timer.running())
            m_timer.pause();
        else
            m_timer.resume();
        m_popover->setContent(buildActiveForm());
    });
    row->addWidget(pause);
    auto *stop = HeaderButton::withSymbol(QStringLiteral("xmark"), 13, false, form);
    stop->setObjectName(QStringLiteral("calendar.focus.stop"));
    stop->setToolTip(localized(u"Остановить", u"Stop"));
    // The form is not switched here; that is left to followTimer, once the timer signals the
    // change.
    connect(stop, &QAbstractButton::clicked, this, [this] { m_timer.stop(); });
    row->addWidget(stop);
    return form;
}

QWidget *FocusControl::buildIdleForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("calendar.focus.idle"));
    // Room for the six presets side by side.
    form->setFixedWidth(256);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new ShellLabel(localized(u"Таймер фокуса", u"Focus timer"), 13, QFont::DemiBold, 1.0, form));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (int preset : presets) {
        auto *pill = new PillButton(QString::number(preset), form);
        pill->setObjectName(QStringLiteral("calendar.focus.preset.%1").arg(preset));
        pill->setHorizontalPadding(0);
        pill->setFixedSize(32, 28);
        // A length set by the slider, such as 45, may match no preset, and then no pill is
        // selected.
        pill->setSelected(preset == m_minutes);
        connect(pill, &QAbstractButton::clicked, this, [this, preset] { setMinutes(preset); });
        row->addWidget(pill);
    }
    row->addStretch(1);
    column->addLayout(row);
    auto *slider = new QSlider(Qt::Horizontal, form);
    slider->setObjectName(QStringLiteral("calendar.focus.slider"));
    // The range goes before the value: a new slider ends at 99 and would cut a length of 120
    // short. The value in turn is set before valueChanged is connected, so building the form does
    // not trigger the handler.
    slider->setRange(5, 120);
    slider->setSingleStep(5);
    slider->setPageStep(5);
    slider->setValue(m_minutes);
    column->addWidget(slider);
    auto *length = new ShellLabel(localizedFormat(u"%d минут", u"%d minutes", {qint64(m_minutes)}), 12,
                                  QFont::Normal, ShellLabel::secondary, form);
    length->setObjectName(QStringLiteral("calendar.focus.length"));
    column->addWidget(length);
    // The form is built again once the drag ends, so that the slider keeps its grab meanwhile.
    connect(slider, &QSlider::valueChanged, this, [this, slider, length](int value) {
        // Assigned directly, since setMinutes would queue a rebuild even in mid-drag. During a
        // drag the handle may rest at 47 while the label says 45; the rebuild after release puts
        // the handle on 45.
        m_minutes = minutesFromSlider(value);
        length->setText(localizedFormat(u"%d минут", u"%d minutes", {qint64(m_minutes)}));
        // Keys and the wheel move the slider without pressing it, so no release follows and the
        // rebuild is asked for here.
        if (!slider->isSliderDown())
            refreshIdleFormLater();
    });
    connect(slider, &QSlider::sliderReleased, this, &FocusControl::refreshIdleFormLater);
    auto *start = new QPushButton(localized(u"Старт", u"Start"), form);
    start->setObjectName(QStringLiteral("calendar.focus.start"));
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, [this] {
        // The length is read at the click, so slider moves made since the form was built count.
        m_timer.start(m_minutes);
        m_popover->close();
    });
    column->addWidget(start);
    return form;
}

} // namespace talvor
