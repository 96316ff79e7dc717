/*
 * Shows a centred column with the program's name, a text about access and a button, and keeps the
 * text and the button in step with the event service. A click only emits accessRequested; the
 * asking is left to whoever listens. A change of calendar access, reminder access or language
 * comes back through a signal to showState, which works out the whole state anew.
 */
#include "app/scenes/AccessPrompt.h"

#include "app/language/Localization.h"
#include "store/eventkit/EventKitService.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {

AccessPrompt::AccessPrompt(EventKitService &eventKit, QWidget *parent)
    : QWidget(parent), m_eventKit(eventKit), m_title(new QLabel(QStringLiteral("Talvor"), this)),
      m_state(new QLabel(this)), m_allow(new QPushButton(this))
{
    setObjectName(QStringLiteral("access.prompt"));
    m_allow->setObjectName(QStringLiteral("access.allow"));
    m_allow->setDefault(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_state->setWordWrap(true);
    m_state->setFixedWidth(460);
    for (QLabel *label : {m_title, m_state})
        label->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_state, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_allow, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_allow, &QPushButton::clicked, this, &AccessPrompt::accessRequested);
    connect(&m_eventKit, &EventKitService::calendarAccessChanged, this, &AccessPrompt::showState);
    connect(&m_eventKit, &EventKitService::reminderAccessChanged, this, &AccessPrompt::showState);
    connect(&Localization::shared(), &Localization::languageChanged, this, &AccessPrompt::showState);
    // The signals tell of changes only, so the texts, the button's visibility and the height need
    // this first call.
    showState();
}

void AccessPrompt::showState()
{
    using Access = EventKitService::Access;
    const Access calendars = m_eventKit.calendarAccess();
    const Access reminders = m_eventKit.reminderAccess();
    // One open question is enough: with calendars at FullAccess and reminders at NotDetermined,
    // the button stays and the first text is shown. The connected text needs FullAccess for both;
    // any other decided pair ends in the last branch.
    const bool undecided = calendars == Access::NotDetermined || reminders == Access::NotDetermined;
    m_allow->setText(localized(u"Разрешить доступ к календарям и напоминаниям", u"Allow access to calendars and reminders"));
    m_allow->setVisible(undecided);
    if (undecided) {
        m_state->setText(localized(u"Talvor показывает ваши календари и напоминания и планирует задачи в свободное время. "
                                   u"Для этого нужен доступ к ним.",
                                   u"Talvor shows your calendars and reminders and plans tasks into your free time. "
                                   u"It needs access to them for that."));
    } else if (calendars == Access::FullAccess && reminders == Access::FullAccess) {
        m_state->setText(localized(u"Календари и напоминания подключены.", u"Your calendars and reminders are connected."));
    } else {
        m_state->setText(localized(u"Доступ к календарям или напоминаниям не разрешён.",
                                   u"Access to calendars or reminders was not allowed."));
    }
    // A centred label wraps at its fixed width but is not given the height of its lines.
    m_state->setFixedHeight(m_state->heightForWidth(m_state->width()));
}

} // namespace talvor
