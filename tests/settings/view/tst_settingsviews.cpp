/*
 * Drives the settings window and its panes through their real widgets, looked up by object name,
 * and checks what reaches the preferences, the callbacks or the model folder. Tests of the whole
 * window share a fixture that keeps preferences and data in a temporary directory; the privacy and
 * model panes are built on their own, over a center or a catalogue made for the test. A click or
 * an emitted signal runs through a section into the stored value, and the test reads back both
 * that value and the widget. Replaced widgets go by deferred deletion, which must be flushed
 * before a lookup by name can be relied on.
 */
#include "ai/models/ModelAssets.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "diagnostics/DiagnosticsConfiguration.h"
#include "localization/Localization.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/autostart/AutostartEntry.h"
#include "platform/eventstore/CalendarQColor.h"
#include "preferences/AppSettings.h"
#include "settings/model/DefaultCalendarChoice.h"
#include "settings/model/GeneralPreferences.h"
#include "settings/model/LocalDataSection.h"
#include "settings/view/AIModelsPane.h"
#include "settings/view/GeneralSections.h"
#include "settings/view/LocalDataSectionView.h"
#include "settings/view/PlanningSections.h"
#include "settings/view/PrivacyDiagnosticsPane.h"
#include "settings/view/SettingsForm.h"
#include "settings/view/SettingsView.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolLabel.h"
#include "tests/ai/models/CatalogueFixture.h"
#include "tests/ai/models/ModelTestSupport.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QDateEdit>
#include <QSlider>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The entity types are a bit set, and only the event bit is set here, so the calendar takes events
// and nothing else.
StoreCalendar calendar(const QString &id, const QString &title, QColor color)
{
    StoreCalendar calendar;
    calendar.identifier = id;
    calendar.title = title;
    calendar.color = calendarColor(color);
    calendar.allowedEntityTypes = entityTypeBit(EntityType::Event);
    return calendar;
}

// The settings content over preferences and a data folder of the test's own: the General and
// Trash panes built, the others empty.
struct Window {
    // Comes first because the members below build their paths from it; being destroyed last, it
    // keeps the folder on disk until they are all gone.
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(u"config/defaults.json"_s)};
    test::RecordingDiagnostics diagnostics;
    AppSettings settings{defaults, diagnostics};
    AutostartEntry autostart{u"/usr/bin/talvor"_s};
    GeneralPreferences general{Localization::shared(), settings, autostart};
    LocalDataInventory::Locations locations;
    // The callback copies the locations each time it is called, so it sees the paths that the
    // constructor body fills in after this member already exists.
    LocalDataSection localData{[this] { return std::optional(locations); }};
    int quits = 0;
    QStringList openedDocuments;
    int indexClears = 0;
    // Declared last so that it is destroyed first: the widgets in it work on the settings, the
    // preferences and the local data section above, and their callbacks capture this fixture.
    std::unique_ptr<SettingsView> view;

    Window()
    {
        // Both data locations name the same folder, so a file made by write() lies under the two
        // of them.
        locations.dataDirectory = root.filePath(u"data"_s);
        locations.coreDataDirectory = locations.dataDirectory;
        locations.configDirectory = root.filePath(u"config"_s);
        locations.cacheDirectory = root.filePath(u"cache"_s);
        // Reports success at once without touching a credential store, so a run leaves the
        // credentials of the machine alone.
        locations.eraseCredentials = []() -> QCoro::Task<bool> { co_return true; };
        // The order matters: panes are addressed by their index below and in the tests, 0 for
        // General, 5 for Planning and 7 for Trash & Local Data. A title put in before one of these
        // shifts the numbers.
        const QStringList titles{u"General"_s, u"AI Models"_s, u"Privacy & Diagnostics"_s, u"Invitations"_s, u"Sharing"_s,
                                 u"Planning"_s, u"Lists & Calendars"_s, u"Trash & Local Data"_s, u"Support"_s};
        QList<SettingsView::Pane> panes;
        for (const QString &title : titles)
            panes.append({title, u"gearshape"_s, {}});
        // Builders run when their pane is shown, not here, so each capture of this has to stay
        // valid for as long as the view lives.
        panes[0].build = [this](QWidget *parent) {
            auto *form = new SettingsForm(parent);
            form->addSection(QString(), new GeneralPreferencesSection(general), u"settings.section.general"_s);
            // With two calendars given, the picker holds three entries, and index 2 stands for the
            // second calendar, B. The test of the general controls counts on both numbers.
            form->addSection(u"DEFAULT CALENDAR"_s,
                             new DefaultCalendarSection(std::make_unique<DefaultCalendarChoice>(
                                 settings, QList<StoreCalendar>{calendar(u"A"_s, u"Work"_s, QColor(0, 122, 255)),
                                                                calendar(u"B"_s, u"Family"_s, QColor(255, 45, 85))})));
            form->addSection(u"PRIVACY & LICENSES"_s,
                             new LegalSection([this](const QString &name, const QString &extension) {
                                 // Notes the request as one file name, such as PrivacyPolicy.html,
                                 // instead of opening anything.
                                 openedDocuments.append(name + u'.' + extension);
                             }, [this] { ++indexClears; }));
            return form;
        };
        panes[5].build = [this](QWidget *parent) {
            auto *form = new SettingsForm(parent);
            form->addSection(u"REMINDER DURATION IN CALENDAR"_s, new ReminderDurationSection(settings));
            form->addSection(u"WORKING HOURS"_s, new WorkingHoursSection(settings));
            form->addSection(u"WEEKENDS & HOLIDAYS"_s, new WeekendsSection(settings));
            return form;
        };
        panes[7].build = [this](QWidget *parent) {
            auto *form = new SettingsForm(parent);
            form->addSection(QString(), new LocalDataSectionView(localData, [this] { ++quits; }));
            return form;
        };
        // Starts on pane 0, so the controls of General can be found as soon as the fixture exists,
        // even before the view is shown.
        view = std::make_unique<SettingsView>(panes, 0);
        // Closes the loop from a chosen sidebar row to the pane shown. The view is both sender and
        // receiver, so the connection ends with it.
        QObject::connect(view.get(), &SettingsView::paneChosen, view.get(), &SettingsView::setCurrentPane);
        view->resize(820, 640);
    }

    // Makes a file of exactly the given number of bytes under the data folder. The name may hold
    // subfolders, as in Notes/local-notes-v1.json, and these are created first because opening a
    // file for writing does not create them. The file is closed on return, so its full size is on
    // disk before a section measures it.
    void write(const QString &name, qint64 size)
    {
        const QString path = QDir(locations.dataDirectory).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    // Gives null when no descendant of that type has the name. A widget that waits for its
    // deferred deletion is still a child and is still found.
    template <typename T>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }

    // Clicks a button and then carries out the pending deletions. A click can make a section
    // replace its widgets, and the next find() could otherwise return one from before the click.
    // The check on the button comes first so that a missing one is reported by name and not
    // dereferenced.
    void click(const QString &name)
    {
        QPushButton *button = find<QPushButton>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

// Each test builds its own fixture or pane over a fresh temporary folder, so a preference written
// in one test is not there in the next.
class SettingsViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The view only asks to be closed: nothing in the fixture answers the signal, so it is still
    // open after Done and can take Escape as well. One request from each makes two.
    void doneAndEscapeClose()
    {
        Window window;
        window.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.view.get()));
        QSignalSpy closing(window.view.get(), &SettingsView::closeRequested);
        window.click(u"settings.done"_s);
        QTest::keyClick(window.view.get(), Qt::Key_Escape);
        QCOMPARE(closing.size(), 2);
    }

    void choosingAPaneShowsItsSections()
    {
        Window window;
        QSignalSpy chosen(window.view.get(), &SettingsView::paneChosen);
        QVERIFY(window.find<QComboBox>(u"settings.general.theme"_s));
        // Goes the way a user's choice goes: the list reports the row, the view emits paneChosen,
        // and the fixture's connection hands the index to setCurrentPane().
        window.view->sidebar().setCurrentRow(7);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(window.view->currentPane(), 7);
        QCOMPARE(window.find<ShellLabel>(u"settings.title"_s)->text(), u"Trash & Local Data"_s);
        QVERIFY(window.find<LocalDataSectionView>(u"settings.localData"_s));
        // The view was switched without click(), so the deletion of the General widgets is still
        // pending here; the theme picker would be found without this flush.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.find<QComboBox>(u"settings.general.theme"_s));
        // Choosing nothing keeps the pane; choosing the current pane again reports nothing.
        window.view->sidebar().setCurrentRow(-1);
        // Row -1 is how a list widget says that no row is current. The view puts the selection
        // back on 7, and the count of 1 further down shows that it did so without reporting a
        // choice.
        QCOMPARE(window.view->sidebar().currentRow(), 7);
        window.view->setCurrentPane(7);
        QCOMPARE(chosen.size(), 1);
    }

    void theGeneralControlsChangeTheirPreferences()
    {
        Window window;
        QComboBox *theme = window.find<QComboBox>(u"settings.general.theme"_s);
        theme->setCurrentIndex(1);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // test has to emit it for the preference to be written.
        Q_EMIT theme->activated(1);
        QCOMPARE(window.settings.theme(), AppSettings::Theme::Light);
        QComboBox *calendarPicker = window.find<QComboBox>(u"settings.defaultCalendar"_s);
        QCOMPARE(calendarPicker->count(), 3);
        // The current index is left alone here, so the section has to take the choice from the
        // signal's argument.
        Q_EMIT calendarPicker->activated(2);
        QCOMPARE(window.settings.defaultEventCalendarID(), u"B"_s);
        // Clicked twice, so that the entry is seen both appearing and going away, and a passing
        // run does not leave autostart enabled.
        window.find<QCheckBox>(u"settings.general.launchAtLogin"_s)->click();
        QVERIFY(window.autostart.isEnabled());
        window.find<QCheckBox>(u"settings.general.launchAtLogin"_s)->click();
        QVERIFY(!window.autostart.isEnabled());
    }

    void thePlanningControlsWriteTheirPreferences()
    {
        Window window;
        window.view->setCurrentPane(5);
        auto *slider = window.find<QSlider>(u"settings.planning.duration"_s);
        // Nothing is stored in the fresh preferences, so this is the default duration.
        QCOMPARE(slider->value(), 60);
        // A slider can stop at any minute, but 52 is not kept as it is: 45 is stored, and the
        // slider and its label then move to the stored value, so that what is shown and what is
        // saved agree.
        slider->setValue(52);
        QCOMPARE(window.settings.reminderDurationMinutes(), 45);
        QCOMPARE(slider->value(), 45);
        QCOMPARE(window.find<ShellLabel>(u"settings.planning.durationValue"_s)->text(), u"45 min"_s);

        auto *start = window.find<QComboBox>(u"settings.planning.start"_s);
        auto *end = window.find<QComboBox>(u"settings.planning.end"_s);
        // The entries carry their hour as a 64-bit integer, and findData() turns the hour into the
        // index that the signal needs. Asking for 20 stores 17, and the picker goes back to the
        // stored hour.
        Q_EMIT start->activated(start->findData(qint64(20)));
        QCOMPARE(window.settings.workdayStartHour(), 17);
        QCOMPARE(start->currentText(), u"17:00"_s);
        // An end at 8 would lie before the start at 17. What is stored is 18, one hour after the
        // start, so the workday never becomes empty or negative here.
        Q_EMIT end->activated(end->findData(qint64(8)));
        QCOMPARE(window.settings.workdayEndHour(), 18);

        // A buffer no choice offers stays stored and shows no choice.
        window.settings.setAutoScheduleBufferMinutes(25);
        // The 25 was stored while the pane was already open, so the picker has to follow a change
        // that did not come from itself.
        auto *buffer = window.find<QComboBox>(u"settings.planning.buffer"_s);
        QCOMPARE(buffer->currentIndex(), -1);
        // Only an actual choice replaces the stored 25; entry 0 stands for no buffer.
        Q_EMIT buffer->activated(0);
        QCOMPARE(window.settings.autoScheduleBufferMinutes(), 0);
    }

    void daysOffAreListedByDateAndRemovedByTheirButton()
    {
        Window window;
        window.view->setCurrentPane(5);
        auto *weekends = window.find<QCheckBox>(u"settings.planning.weekends"_s);
        QVERIFY(weekends->isChecked());
        weekends->click();
        QVERIFY(!window.settings.skipWeekends());
        auto *date = window.find<QDateEdit>(u"settings.planning.dayOffDate"_s);
        // The days come out of order and with one repeated: three additions have to end as two
        // stored days, listed with January first.
        for (const QDate day : {QDate(2026, 12, 31), QDate(2026, 1, 5), QDate(2026, 12, 31)}) {
            date->setDate(day);
            window.click(u"settings.planning.addDayOff"_s);
        }
        // Days are stored as year-month-day text in a set, which drops the duplicate but keeps no
        // order. The list therefore has to be ordered when it is drawn.
        QCOMPARE(window.settings.customHolidays(), (QSet<QString>{u"2026-01-05"_s, u"2026-12-31"_s}));
        QCOMPARE(window.find<ShellLabel>(u"settings.planning.dayOff.2026-01-05"_s)->text(), u"Mon, January 5, 2026"_s);
        // findChildren() walks children in the order they were added, so the names collected here
        // show in which order the rows were made.
        const QList<ShellLabel *> titles = window.view->findChildren<ShellLabel *>();
        QStringList order;
        for (ShellLabel *title : titles)
            if (title->objectName().startsWith(u"settings.planning.dayOff."_s))
                order.append(title->objectName());
        QCOMPARE(order, (QStringList{u"settings.planning.dayOff.2026-01-05"_s, u"settings.planning.dayOff.2026-12-31"_s}));
        // The button's name ends in the key of its day, so exactly that day is taken out and
        // January 5 stays.
        window.click(u"settings.planning.removeDayOff.2026-12-31"_s);
        QCOMPARE(window.settings.customHolidays(), QSet<QString>{u"2026-01-05"_s});
        // A key that names no day is shown as it is.
        QCOMPARE(WeekendsSection::dayTitle(u"someday"_s), u"someday"_s);
    }

    void theLegalButtonsOpenTheirDocuments()
    {
        Window window;
        for (const QString &name : {u"PrivacyPolicy"_s, u"ThirdPartyNotices"_s, u"TermsOfUse"_s})
            window.click(u"settings.legal."_s + name);
        // The section supplies the extension itself, and it differs: the notices are plain text,
        // the other two are HTML. The list also proves that each click opened one document, in the
        // order of the clicks.
        QCOMPARE(window.openedDocuments,
                 (QStringList{u"PrivacyPolicy.html"_s, u"ThirdPartyNotices.txt"_s, u"TermsOfUse.html"_s}));
        window.click(u"settings.legal.clearNotesIndex"_s);
        QCOMPARE(window.indexClears, 1);
        // Without a way to clear the index, no button offers it.
        LegalSection bare([](const QString &, const QString &) {}, {});
        QVERIFY(!bare.findChild<QPushButton *>(u"settings.legal.clearNotesIndex"_s));
    }

    void theLocalDataSectionSchedulesWhatIsConfirmed()
    {
        Window window;
        // Written before the pane is opened and refreshed, so that the links row has something to
        // report.
        window.write(u"object-links.json"_s, 1200);
        window.view->setCurrentPane(7);
        window.click(u"settings.localData.refresh"_s);
        QVERIFY(window.find<QWidget>(u"settings.localData.row.links"_s));
        QVERIFY(window.find<QWidget>(u"settings.localData.row.credentials"_s));
        // The credentials have a row but no size label, unlike data that is measured in bytes on
        // disk.
        QVERIFY(!window.find<ShellLabel>(u"settings.localData.size.credentials"_s));
        // The test ticks nothing itself, so this works on the selection the section starts with.
        // The click only brings up the confirmation; nothing is scheduled before the next one.
        window.click(u"settings.localData.deleteSelected"_s);
        QVERIFY(window.find<QWidget>(u"settings.localData.confirmation"_s));
        window.click(u"settings.localData.confirm"_s);
        QVERIFY(!window.find<QWidget>(u"settings.localData.confirmation"_s));
        QCOMPARE(window.find<ShellLabel>(u"settings.localData.resultLine"_s)->text(), u"Sections scheduled: 1"_s);
        // Ends in the fixture's counter, so the test process keeps running.
        window.click(u"settings.localData.quit"_s);
        QCOMPARE(window.quits, 1);
    }

    // The privacy pane follows the center: without a configuration nothing can be switched on.
    void thePrivacyPaneFollowsTheDiagnosticsCenter_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("not configured") << false;
        QTest::newRow("configured") << true;
    }
    void thePrivacyPaneFollowsTheDiagnosticsCenter()
    {
        QFETCH(bool, configured);
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        DiagnosticsCenter::Options options;
        options.storageDirectory = folder.filePath(u"diagnostics"_s);
        // The center is given a pointer, so the defaults are declared before it and outlive it.
        options.defaults = &defaults;
        options.connectivityMonitoringEnabled = false;
        // Stays empty in the unconfigured row and is handed to the center that way.
        std::optional<DiagnosticsConfiguration> configuration;
        if (configured)
            configuration = DiagnosticsConfiguration::validated(u"https://diagnostics.example.test"_s,
                                                                u"sb_publishable_abcdefghijkl"_s,
                                                                DiagnosticsConfiguration::v2EndpointPath.toString());
        // Stops the test here if the validation turns the values down, so that a later failure
        // tells about the pane and not about its setup.
        QCOMPARE(bool(configuration), configured);
        DiagnosticsCenter center(configuration, options);
        int policies = 0;
        PrivacyDiagnosticsPane pane(center, [&policies] { ++policies; }, u"help@talvor.example"_s);
        pane.resize(560, 1000);
        pane.show();
        // isVisible() is false for every child of a window that is not shown, so the checks of
        // what is visible below mean nothing until the pane is up.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *consent = pane.findChild<QCheckBox *>(u"settings.privacy.consent"_s);
        QCOMPARE(consent->isEnabled(), configured);
        QCOMPARE(pane.findChild<QWidget *>(u"settings.privacy.notConfigured"_s)->isVisible(), !configured);
        QCOMPARE(pane.findChild<QWidget *>(u"settings.privacy.erase"_s)->isVisible(), configured);
        // There is nothing to delete with 0 events waiting, so the button is disabled in both
        // rows, configured or not.
        QVERIFY(!pane.findChild<QPushButton *>(u"settings.privacy.deleteQueue"_s)->isEnabled());
        QCOMPARE(pane.findChild<ShellLabel *>(u"settings.privacy.count"_s)->text(), u"Events: 0"_s);
        pane.findChild<QPushButton *>(u"settings.privacy.policy"_s)->click();
        QCOMPARE(policies, 1);
        QVERIFY(pane.findChild<ShellLabel *>(u"settings.privacy.support"_s)->text().contains(u"mailto:help@talvor.example?subject=Talvor"_s));
        // The connection's symbol goes with its state.
        const auto *connection = pane.findChild<SymbolLabel *>(u"settings.privacy.connection"_s);
        // Nobody has consented yet, so a configured center starts with the same symbol as an
        // unconfigured one.
        QCOMPARE(connection->symbol(), u"circle.slash"_s);
        if (configured) {
            consent->click();
            QVERIFY(center.enabled());
            QVERIFY(connection->text().startsWith(u"Enabled"_s));
            // Once enabled, the text may or may not say that the queue is empty. The test accepts
            // either but holds the symbol to the text that is actually shown.
            QCOMPARE(connection->symbol(), connection->text() == u"Enabled, queue empty"_s ? u"checkmark.shield"_s
                                                                                          : u"clock.arrow.circlepath"_s);
        }
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            // Lets the widgets handle the change of colours before the picture is taken.
            QCoreApplication::processEvents();
            // The two rows use different picture names; with one name the second row would write
            // over the first.
            QVERIFY(QFile::exists(test::saveScreen(pane, configured ? u"settings-privacy"_s : u"settings-privacy-unconfigured"_s, scheme)));
        }
    }

    // The models pane offers what each model's state allows and deletes after a confirmation.
    void theModelsPaneFollowsTheCatalogue()
    {
        QTemporaryDir folder;
        const QString root = folder.filePath(u"Models"_s);
        // The source in the catalogue points at the local machine, and no download is started in
        // this test: the model's files are put in place by hand.
        ModelAssets assets(test::optionsFor(
            root, test::catalogueText({{u"main"_s, u"https://127.0.0.1:9/models/"_s}}, test::twoModels())));
        test::installByHand(root, *assets.descriptor(ModelID::GemmaModel), test::twoModels()[1]);
        // The files arrived behind the back of the assets object, which has to look at the folder
        // again before it reports the model as installed.
        assets.refreshStates();
        QCOMPARE(assets.state(ModelID::GemmaModel).status.kind, ModelStatus::Kind::Installed);
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        // Stored before the pane is built, so that the pane meets the unknown name when it first
        // reads the preference.
        QVERIFY(defaults.set(u"textAIEngine"_s, DefaultsValue(u"someday"_s)));
        int confirmations = 0;
        QStringList shown;
        // The first callback answers the question before a deletion. It counts up and then
        // compares, so the first call gives 1 > 1, a refusal, and the second 2 > 1, a consent. The
        // other callback records the folder instead of opening it.
        AIModelsPane pane(assets, defaults,
                          {[&confirmations] { return ++confirmations > 1; }, [&shown](const QString &path) { shown.append(path); }});
        pane.resize(600, 1100);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Looks the button up anew on each call, since a change of state swaps the download button
        // for the delete button. Null means that the action is not offered.
        const auto find = [&pane](const QString &name) { return pane.findChild<QPushButton *>(u"settings.models."_s + name); };
        QVERIFY(find(u"WhisperLargeV3Turbo.download"_s));
        QVERIFY(!find(u"WhisperLargeV3Turbo.delete"_s));
        QVERIFY(find(u"GemmaModel.delete"_s));
        QVERIFY(!find(u"GemmaModel.download"_s));
        // Each state says itself with its symbol, and so does the free space on the disk.
        const auto label = [&pane](const QString &name) { return pane.findChild<SymbolLabel *>(u"settings.models."_s + name); };
        QCOMPARE(label(u"GemmaModel.status"_s)->text(), u"Installed"_s);
        QCOMPARE(label(u"GemmaModel.status"_s)->symbol(), u"checkmark.seal.fill"_s);
        QCOMPARE(label(u"GemmaModel.ready"_s)->symbol(), u"checkmark.seal.fill"_s);
        QCOMPARE(label(u"WhisperLargeV3Turbo.status"_s)->symbol(), u"circle.dashed"_s);
        QVERIFY(label(u"WhisperLargeV3Turbo.status"_s)->symbolColor() != label(u"GemmaModel.status"_s)->symbolColor());
        // The free space is checked only when the assets can tell it.
        if (assets.availableDiskBytes()) {
            QCOMPARE(label(u"disk"_s)->symbol(), u"internaldrive"_s);
            QVERIFY(label(u"disk"_s)->text().startsWith(u"Available disk space: "_s));
        }

        // An unknown stored engine selects nothing and stays stored until a choice.
        auto *engine = pane.findChild<QComboBox *>(u"settings.models.engine"_s);
        QCOMPARE(engine->currentIndex(), -1);
        // Showing no selection must not write anything back, or opening the pane would lose the
        // stored value.
        QCOMPARE(defaults.string(u"textAIEngine"_s), u"someday"_s);
        Q_EMIT engine->activated(3);
        QCOMPARE(defaults.string(u"textAIEngine"_s), u"rules"_s);

        // Taken before the deletion, so the pictures show one installed model next to one that is
        // not.
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            QVERIFY(QFile::exists(test::saveScreen(pane, u"settings-models"_s, scheme)));
        }

        // Cancelled first, confirmed the second time.
        find(u"GemmaModel.delete"_s)->click();
        // The refused confirmation leaves the model alone.
        QCOMPARE(assets.state(ModelID::GemmaModel).status.kind, ModelStatus::Kind::Installed);
        find(u"GemmaModel.delete"_s)->click();
        // The deletion may finish after the click returns, so both the state and the new button
        // are waited for with the event loop running.
        QTRY_COMPARE(assets.state(ModelID::GemmaModel).status.kind, ModelStatus::Kind::NotInstalled);
        QTRY_VERIFY(find(u"GemmaModel.download"_s));

        find(u"folder"_s)->click();
        // The folder is handed over as a cleaned path, so the expected one is cleaned the same
        // way.
        QCOMPARE(shown, QStringList{QDir::cleanPath(root)});
    }

    void drawsInLightAndDark_data() { test::addSchemeRows(); }
    void drawsInLightAndDark()
    {
        QFETCH(test::Scheme, scheme);
        test::applyScheme(scheme);
        // The second size is smaller than the fixture's own 820 by 640 and shows whether the panes
        // still fit.
        for (const QSize size : {QSize(820, 640), QSize(720, 520)}) {
            Window window;
            // Three files in different places, from about a kilobyte to several megabytes, give
            // the list rows with sizes of different magnitude.
            window.write(u"Notes/local-notes-v1.json"_s, 48'000);
            window.write(u"object-links.json"_s, 1200);
            window.write(u"Models/weights.bin"_s, 3'500'000);
            QVERIFY(window.defaults.set(u"theme"_s, DefaultsValue(u"dark"_s)));
            window.view->resize(size);
            window.view->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.view.get()));
            // Keeps the pictures of the two sizes apart: at 720 wide the planning pane is saved as
            // settings-planning-small.
            const QString suffix = size.width() == 720 ? u"-small"_s : QString();
            QVERIFY(QFile::exists(test::saveScreen(*window.view, u"settings-general"_s + suffix, scheme)));

            window.view->setCurrentPane(5);
            QVERIFY(QFile::exists(test::saveScreen(*window.view, u"settings-planning"_s + suffix, scheme)));
            window.view->setCurrentPane(7);
            window.click(u"settings.localData.refresh"_s);
            // The first picture of this pane is taken with the confirmation open, the second after
            // confirming, so the clicks and the pictures have to stay in this order.
            window.click(u"settings.localData.deleteSelected"_s);
            QVERIFY(QFile::exists(test::saveScreen(*window.view, u"settings-trash"_s + suffix, scheme)));
            window.click(u"settings.localData.confirm"_s);
            QVERIFY(QFile::exists(test::saveScreen(*window.view, u"settings-trash-scheduled"_s + suffix, scheme)));
            // Every row fits the pane.
            for (QWidget *row : window.view->findChildren<QWidget *>()) {
                if (!row->objectName().startsWith(u"settings.localData.row."_s) || !row->isVisible())
                    continue;
                // Maps the row's right edge into the coordinates of the view. In a view 720 wide
                // an edge at 720 still fits, while 721 fails and names the row.
                QVERIFY2(row->mapTo(window.view.get(), QPoint(row->width(), 0)).x() <= window.view->width(),
                         qPrintable(row->objectName()));
            }
        }
    }
};

// The test class with Q_OBJECT is declared in a source file, not a header, so its generated moc
// code is included after it.
TALVOR_TEST_MAIN(SettingsViewsTest)
#include "tst_settingsviews.moc"
