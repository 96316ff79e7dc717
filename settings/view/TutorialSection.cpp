/*
 * Shows the buttons that start the tour and the welcome screen, and derives their text and state
 * from the stored progress and the idle callback. refresh does that work: once at construction,
 * again when the onboarding status or version changes, and whenever an owner calls it. Both click
 * handlers check enabled again, copy what they need out of m_services, close the settings and then
 * launch. After the close they use local copies alone, since closing may destroy this widget.
 */
#include "settings/view/TutorialSection.h"

#include "core/LocalizedText.h"
#include "preferences/AppSettings.h"
#include "settings/view/SettingsForm.h"
#include "shell/model/LiveOnboarding.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

// m_tour starts without text because refresh, called last here, picks its label.
TutorialSection::TutorialSection(TutorialServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_tour(new QPushButton(this)),
      m_welcome(new QPushButton(localized(u"Открыть экран приветствия", u"Open welcome screen"), this)),
      m_busy(new QWidget(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *first = new QHBoxLayout();
    first->setSpacing(16);
    first->addWidget(settingsNote(localized(u"Пять живых подсказок поверх календаря. Без скриншотов и без изменений ваших данных.",
                                            u"Five live tips over your calendar. No screenshots and no changes to your data."),
                                  this, 12),
                     1);
    first->addSpacing(8);
    m_tour->setObjectName(u"settings.tutorial.tour"_s);
    m_tour->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    first->addWidget(m_tour);
    column->addLayout(first);
    m_welcome->setObjectName(u"settings.tutorial.welcome"_s);
    column->addWidget(m_welcome, 0, Qt::AlignLeft);
    m_busy->setObjectName(u"settings.tutorial.busy"_s);
    auto *busy = new QHBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(5);
    auto *symbol = new SymbolView(u"exclamationmark.triangle"_s, 11, m_busy);
    symbol->setTone(SymbolView::Tone::Secondary);
    busy->addWidget(symbol);
    busy->addWidget(settingsNote(localized(u"Завершите открытый редактор, запись или другое действие перед запуском тура.",
                                           u"Finish the open editor, recording, or other activity before starting the tour."),
                                 m_busy),
                    1);
    column->addWidget(m_busy);
    connect(m_tour, &QPushButton::clicked, this, &TutorialSection::startTour);
    connect(m_welcome, &QPushButton::clicked, this, &TutorialSection::openWelcome);
    connect(&m_services.settings, &AppSettings::onboardingStatusChanged, this, &TutorialSection::refresh);
    connect(&m_services.settings, &AppSettings::onboardingVersionChanged, this, &TutorialSection::refresh);
    refresh();
}

// A tour left in progress under another version does not count: the button then reads "Repeat
// tour" and startTour passes resume as false.
bool TutorialSection::resumeWanted() const
{
    return m_services.settings.onboardingStatus() == AppSettings::OnboardingStatus::InProgress
        && m_services.settings.onboardingVersion() == LiveOnboarding::tourVersion;
}

// The order matters: an empty std::function throws when called, so idle is tested before the call.
// A missing idle callback counts as busy.
bool TutorialSection::enabled() const
{
    return m_services.window && m_services.idle && m_services.idle();
}

void TutorialSection::refresh()
{
    m_tour->setText(resumeWanted() ? localized(u"Продолжить тур", u"Resume tour")
                                   : localized(u"Повторить тур", u"Repeat tour"));
    m_tour->setEnabled(enabled());
    m_welcome->setEnabled(enabled());
    // This depends on idleness alone. With no window but an idle app, both buttons are disabled
    // while the line stays hidden.
    m_busy->setVisible(!(m_services.idle && m_services.idle()));
}

void TutorialSection::startTour()
{
    // The idle state can change without a signal to this widget, so a button may still look
    // enabled when clicked. The check also guarantees that window holds a value below.
    if (!enabled())
        return;
    const QUuid window = *m_services.window;
    const bool resume = resumeWanted();
    // The settings close first; the tour or the welcome screen starts once they are gone, so
    // what runs afterwards must not reach into the section.
    const auto access = m_services.accessGranted;
    const auto tour = m_services.startTour;
    const auto welcome = m_services.showWelcome;
    if (m_services.close)
        m_services.close();
    // The application is the context object, not this: a timer bound to the section would be
    // dropped if the section were destroyed before the event loop ran it.
    QTimer::singleShot(0, QCoreApplication::instance(), [access, tour, welcome, resume, window] {
        // A missing access callback counts as no access and leads to the welcome screen. With
        // access but no tour callback nothing starts.
        if (access && access()) {
            if (tour)
                tour(resume, window);
        } else if (welcome) {
            welcome(window);
        }
    });
}

// Unlike startTour, this does not ask about access and calls welcome in the same call, as soon as
// close returns.
void TutorialSection::openWelcome()
{
    if (!enabled())
        return;
    const QUuid window = *m_services.window;
    const auto welcome = m_services.showWelcome;
    if (m_services.close)
        m_services.close();
    if (welcome)
        welcome(window);
}

} // namespace talvor
