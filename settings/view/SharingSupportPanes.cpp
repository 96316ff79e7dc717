/*
 * Builds two panes of fixed text whose only actions lead out of the pane: buttons that call the
 * function handed in, and a mail link. Neither pane keeps state or refreshes itself, so both are
 * complete once constructed. The sharing sections start without a parent and become owned when the
 * form takes them into a group.
 */
#include "settings/view/SharingSupportPanes.h"

#include "core/LocalizedText.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellLabel.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// The widget is returned without a parent, so the caller must pass it to an owner; addSection does
// this by reparenting it.
QWidget *sharingSection(const QString &text, const QString &buttonTitle, const QString &name,
                        const std::function<void()> &open)
{
    auto *section = new QWidget();
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsNote(text, section, 12));
    auto *button = new QPushButton(buttonTitle, section);
    button->setObjectName(name);
    // The function is captured by value because the reference leads to a constructor parameter
    // that is gone by the time of a click. With section as the context object, the connection ends
    // when the section does. An empty function makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, section, [open] {
        if (open)
            open();
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    return section;
}

} // namespace

// Both buttons run a copy of the same function, so it is passed on twice and must not be moved
// into the first section.
SharingPane::SharingPane(std::function<void()> openCalendarApp, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);
    form->addSection(
        localized(u"ОБЩИЕ КАЛЕНДАРИ", u"SHARED CALENDARS"),
        sharingSection(
            localized(u"Поделиться календарём можно там, где живёт его аккаунт: в приложении или на сайте провайдера календаря "
                      u"откройте настройки общего доступа календаря → добавьте людей. Общий календарь после принятия появится "
                      u"и в Talvor автоматически, когда синхронизация календарей его принесёт.",
                      u"Share a calendar where its account lives: in your calendar provider's app or web page, open the "
                      u"calendar's sharing settings → add people. Once accepted, the shared calendar appears in Talvor "
                      u"automatically when your calendar sync brings it in."),
            localized(u"Открыть «Календарь»", u"Open Calendar"), u"settings.sharing.openCalendar"_s, openCalendarApp),
        u"settings.section.sharedCalendars"_s);
    form->addSection(
        localized(u"СПИСКИ НАПОМИНАНИЙ", u"REMINDER LISTS"),
        sharingSection(
            localized(u"Так же и со списками напоминаний — общий доступ настраивается у провайдера аккаунта: откройте "
                      u"настройки общего доступа списка → добавьте людей. Общий список после этого появится и в Talvor.",
                      u"Same for reminder lists — sharing is set up at the account's provider: open the list's sharing "
                      u"settings → add people. The shared list then appears in Talvor too."),
            localized(u"Открыть «Напоминания»", u"Open Reminders"), u"settings.sharing.openReminders"_s, openCalendarApp),
        u"settings.section.sharedLists"_s);
}

SupportSection::SupportSection(const QString &address, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Returning here means the text and link names exist only with an address, and
    // settings.support.none only without one.
    if (address.isEmpty()) {
        ShellLabel *none = settingsNote(localized(u"В этой сборке не указан адрес технической поддержки.",
                                                  u"No support address is configured in this build."),
                                        this, 13);
        none->setObjectName(u"settings.support.none"_s);
        column->addWidget(none);
        return;
    }
    ShellLabel *sentence = supportSentence(address, this, 13);
    // supportSentence gives a note at the secondary opacity. Here the sentence is the main
    // content, so it is raised to 1.0.
    sentence->setOpacity(1.0);
    sentence->setObjectName(u"settings.support.text"_s);
    column->addWidget(sentence);
    ShellLabel *link = supportMailLink(address, this, 13);
    link->setObjectName(u"settings.support.link"_s);
    column->addWidget(link);
}

} // namespace talvor
