#include "app/scenes/SettingsContent.h"

#include "app/AppEnvironment.h"
#include "ai/models/ModelAssets.h"
#include "app/InterfaceTypes.h"
#include "core/LocalizedText.h"
#include "invitations/view/InviteAccountsPane.h"
#include "localization/Localization.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/DesktopServices.h"
#include "settings/model/DefaultCalendarChoice.h"
#include "settings/view/AIModelsPane.h"
#include "settings/view/GeneralSections.h"
#include "settings/view/LocalDataSectionView.h"
#include "settings/view/PlanningSections.h"
#include "settings/view/PrivacyDiagnosticsPane.h"
#include "settings/view/SettingsForm.h"
#include "settings/view/SettingsView.h"
#include "shell/toolkit/ShellLabel.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using Destination = SettingsDestination;

const QList<Destination> destinations{Destination::General, Destination::AiModels, Destination::PrivacyDiagnostics,
                                      Destination::Invites,  Destination::Sharing,  Destination::Planning,
                                      Destination::Lists,    Destination::Trash,    Destination::Support};

QString symbol(Destination destination)
{
    switch (destination) {
    case Destination::General:
        return u"gearshape"_s;
    case Destination::AiModels:
        return u"sparkles"_s;
    case Destination::PrivacyDiagnostics:
        return u"checkmark.circle"_s;
    case Destination::Invites:
        return u"paperplane.fill"_s;
    case Destination::Sharing:
        return u"person.2"_s;
    case Destination::Planning:
        return u"calendar"_s;
    case Destination::Lists:
        return u"list.bullet"_s;
    case Destination::Trash:
        return u"trash"_s;
    case Destination::Support:
        return u"questionmark.circle.fill"_s;
    }
    return QString();
}

QWidget *notYetBuilt(QWidget *parent)
{
    return settingsNote(localized(u"Этот раздел настроек появится в следующей версии.",
                                  u"This settings pane comes in a later version."),
                        parent, 12);
}

} // namespace

SettingsContent::SettingsContent(AppEnvironment &environment, std::function<void()> quit,
                                 std::optional<LocalDataInventory::EraseResult> launchErasure, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_quit(std::move(quit)),
      m_autostart(QCoreApplication::applicationFilePath()),
      m_general(Localization::shared(), environment.settings(), m_autostart),
      m_localData(
          [] {
              // The invitation passwords are listed once their account can sign out of both
              // providers from here.
              return LocalDataInventory::defaultLocations();
          },
          std::move(launchErasure))
{
    setObjectName(u"settings.content"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildView();
    connect(&environment, &AppEnvironment::settingsDestinationChanged, this, [this] {
        m_view->setCurrentPane(int(destinations.indexOf(m_environment.settingsDestination())));
        refreshDuplicates();
    });
    // Every text follows a new interface language: the panes are built again once the choice
    // that changed it has returned.
    connect(&Localization::shared(), &Localization::languageChanged, this,
            [this] { QTimer::singleShot(0, this, &SettingsContent::buildView); });
    // What the panes show of the model catalogue and the schedule records is brought up to
    // date each time the window opens.
    ModelAssets::shared().refreshStates();
    ModelAssets::shared().refreshAvailableDiskBytes();
    refreshDuplicates();
}

void SettingsContent::buildView()
{
    QList<SettingsView::Pane> panes;
    for (Destination destination : destinations) {
        SettingsView::Pane pane{title(destination), symbol(destination), notYetBuilt};
        if (destination == Destination::General)
            pane.build = [this](QWidget *parent) { return generalPane(parent); };
        else if (destination == Destination::AiModels)
            pane.build = [this](QWidget *parent) {
                return new AIModelsPane(ModelAssets::shared(), m_environment.defaults(),
                                        {{}, [](const QString &folder) { DesktopServices::openUrl(QUrl::fromLocalFile(folder)); }},
                                        parent);
            };
        else if (destination == Destination::PrivacyDiagnostics)
            pane.build = [this](QWidget *parent) {
                return new PrivacyDiagnosticsPane(
                    m_environment.diagnostics(),
                    [] { DesktopServices::openBundledResource(u"PrivacyPolicy"_s, u"html"_s); },
                    BundleInfo::main().string(u"TalvorSupportEmail"_s).value_or(QString()), parent);
            };
        else if (destination == Destination::Planning)
            pane.build = [this](QWidget *parent) {
                auto *form = new SettingsForm(parent);
                form->addSection(localized(u"ДЛИТЕЛЬНОСТЬ НАПОМИНАНИЙ В КАЛЕНДАРЕ", u"REMINDER DURATION IN CALENDAR"),
                                 new ReminderDurationSection(m_environment.settings()));
                form->addSection(localized(u"РАБОЧИЕ ЧАСЫ", u"WORKING HOURS"), new WorkingHoursSection(m_environment.settings()));
                return form;
            };
        else if (destination == Destination::Trash)
            pane.build = [this](QWidget *parent) { return trashPane(parent); };
        else if (destination == Destination::Invites)
            pane.build = [this](QWidget *parent) { return invitesPane(parent); };
        panes.append(pane);
    }
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = new SettingsView(panes, int(destinations.indexOf(m_environment.settingsDestination())), this);
    layout()->addWidget(m_view);
    m_view->show();

    connect(m_view, &SettingsView::paneChosen, this,
            [this](int index) { m_environment.setSettingsDestination(destinations.value(index, Destination::General)); });
    connect(m_view, &SettingsView::closeRequested, this, [this] { m_environment.setSettingsShown(false); });
}

void SettingsContent::refreshDuplicates()
{
    const Result<QStringList, ScheduleStore::MutationError> duplicates = m_environment.scheduleStore().duplicateExternalIDs();
    QStringList ids = duplicates ? *duplicates : QStringList();
    ids.sort();
    m_environment.setDuplicateScheduleIDs(ids);
}

QWidget *SettingsContent::generalPane(QWidget *parent)
{
    auto *form = new SettingsForm(parent);
    form->addSection(QString(), new GeneralPreferencesSection(m_general), u"settings.section.general"_s);
    form->addSection(localized(u"КАЛЕНДАРЬ ПО УМОЛЧАНИЮ", u"DEFAULT CALENDAR"),
                     new DefaultCalendarSection(std::make_unique<DefaultCalendarChoice>(
                         m_environment.settings(), m_environment.eventKit().writableEventCalendars())),
                     u"settings.section.defaultCalendar"_s);
    form->addSection(localized(u"КОНФИДЕНЦИАЛЬНОСТЬ И ЛИЦЕНЗИИ", u"PRIVACY & LICENSES"),
                     new LegalSection([](const QString &name, const QString &extension) {
                         DesktopServices::openBundledResource(name, extension);
                     }, {}),
                     u"settings.section.legal"_s);
    return form;
}

QWidget *SettingsContent::trashPane(QWidget *parent)
{
    auto *form = new SettingsForm(parent);
    form->addSection(QString(), new LocalDataSectionView(m_localData, m_quit), u"settings.section.localData"_s);
    return form;
}

QWidget *SettingsContent::invitesPane(QWidget *parent)
{
    InvitationServices &invitations = m_environment.invitations();
    EventKitService &eventKit = m_environment.eventKit();
    auto *model = new InviteAccountsPaneModel(
        invitations.account(), [&eventKit] { return eventKit.writableEventCalendars(); }, m_environment.clock(),
        invitations.network());
    auto *pane = new InviteAccountsPane(*model);
    model->setParent(pane);
    // The unfinished deliveries follow the outbox; the user continues them one at a time.
    PendingInvitations &pending = invitations.pending();
    UnfinishedDeliveriesBox &deliveries = pane->deliveries();
    const auto follow = [&pending, &deliveries] {
        deliveries.setRecords(pending.pendingInviteOperations());
        deliveries.setInFlight(pending.inviteRecoveryInFlight());
    };
    connect(&pending, &PendingInvitations::pendingInviteOperationsChanged, pane, follow);
    connect(&pending, &PendingInvitations::inviteRecoveryInFlightChanged, pane, follow);
    connect(&deliveries, &UnfinishedDeliveriesBox::checkRequested, pane,
            [&pending](const InviteOutboxRecord &record) { std::ignore = pending.recoverInvitation(record); });
    follow();
    std::ignore = model->refreshStoredCredentials();
    auto *form = new SettingsForm(parent);
    form->addSection(QString(), pane, u"settings.section.invites"_s);
    return form;
}

} // namespace talvor
