/*
 * Runs the sidebar model in tests against a fake host and the models it reads from, with files
 * kept under a temporary home. The fake host records deletions, link requests and editor closes in
 * public members, and it emits the host signals when its state changes. The fixture owns the
 * models in dependency order, with the sidebar last, so it is destroyed before what it was built
 * from. Tests take an editor from the fixture, move the clock through it and wait for saves and
 * draft files to finish.
 */
#pragma once

#include "calendar/model/CalendarViewModel.h"
#include "links/model/LinksViewModel.h"
#include "platform/defaults/UserDefaults.h"
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "reminders/sidebar/model/InlineReminderEditor.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "preferences/AppSettings.h"
#include "tests/reminders/model/RemindersFixture.h"

#include <QDir>

#include <memory>

namespace talvor::test {

// The application object as the sidebar sees it, with the two operations written down.
class FakeSidebarHost final : public RemindersSidebarHost {
public:
    std::optional<QString> contextID;
    std::optional<QString> eventLinkID;
    int editorCloses = 0;
    QList<ReminderPtr> deleted;
    QList<std::pair<ContextDrag, QString>> linked;
    // Result given by linkObjectToReminder(); the request is recorded in linked even when this is
    // false.
    bool linkSucceeds = true;

    std::optional<QString> contextReminderID() const override { return contextID; }
    void setContextReminderID(const std::optional<QString> &id) override
    {
        // Setting the same id again emits nothing, unlike setEditedEvent(), which signals on every
        // call.
        if (id == contextID)
            return;
        contextID = id;
        Q_EMIT contextReminderIDChanged();
    }
    std::optional<QString> editedEventLinkID() const override { return eventLinkID; }
    void setEditedEvent(const std::optional<QString> &id)
    {
        eventLinkID = id;
        Q_EMIT eventEditorChanged();
    }
    void closeEventEditor() override
    {
        ++editorCloses;
        // Goes through the setter so that eventEditorChanged is emitted; the count is already
        // raised when listeners run.
        setEditedEvent(std::nullopt);
    }
    QCoro::Task<bool> deleteReminder(ReminderPtr reminder) override
    {
        // Only records the reminder; the fixture's reminders stay as they were.
        deleted.append(reminder);
        co_return true;
    }
    QCoro::Task<bool> linkObjectToReminder(ContextDrag item, QString externalID) override
    {
        linked.append({item, externalID});
        co_return linkSucceeds;
    }
};

// The reminders fixture with the calendar model, the list order, the links and a sidebar
// over them.
struct SidebarFixture {
    RemindersFixture r;
    // The increment happens here, and links below reuses the number, so this member must stay
    // declared before links. The first fixture in a process gets sidebar-defaults-1.json and
    // links-1.
    UserDefaults defaults {QDir(temporaryHome()).filePath(QStringLiteral("sidebar-defaults-%1.json").arg(++s_count))};
    AppSettings settings {defaults, r.diagnostics};
    QStringList calendarToasts;
    CalendarViewModel calendar {r.storeGateway,
                                r.schedules,
                                settings,
                                r.tree.clock(),
                                CivilCalendar(QLocale(QStringLiteral("de_DE"))),
                                [this](const QString &message) { calendarToasts.append(message); }};
    // Shares defaults with settings, so both work on the same file.
    ListIconStore listIcons {defaults};
    LinksViewModel links {std::make_unique<LinkStore>(
        QDir(temporaryHome()).filePath(QStringLiteral("links-%1/object-links.json").arg(s_count)), r.tree.clock())};
    FakeSidebarHost host;
    std::unique_ptr<RemindersSidebarModel> sidebar;

    SidebarFixture() { makeSidebar(); }

    void makeSidebar()
    {
        // Destroys the old sidebar before the new one is built; assignment alone would have both
        // alive for a moment.
        sidebar.reset();
        sidebar = std::make_unique<RemindersSidebarModel>(
            RemindersSidebarModel::Services {r.reminders(), calendar, listIcons, links, host, &r.toastCenter});
    }

    // A new run of the program over the same files: the reminders model and the sidebar anew.
    void restart()
    {
        // The sidebar goes first because it was built over the reminders model that start()
        // renews. The calendar, links and host stay, so the host's records carry over.
        sidebar.reset();
        r.start();
        r.reload();
        makeSidebar();
    }

    ReminderRowData row(const QString &uid) { return r.reminders().rowData(r.open(uid)); }

    std::unique_ptr<InlineReminderEditor> editor(const QString &uid, InlineReminderEditor::Save save = {})
    {
        auto made = std::make_unique<InlineReminderEditor>(
            InlineReminderEditor::Services {r.reminders(), calendar, sidebar->draftMirror(), host, std::move(save), {}},
            row(uid));
        made->loadEditorState(row(uid));
        return made;
    }

    // Lets the autosave's half second pass and waits for its save and the draft file.
    void passAutosave(InlineReminderEditor &editor)
    {
        r.tree.clock().advance(InlineReminderEditor::autosaveSeconds);
        // Called by hand after the clock has moved, so the test decides when the autosave runs.
        editor.fireAutosaveIfDue();
        settle(editor);
    }

    // Waits until the editor's saves and the draft file of its key are done.
    void settle(InlineReminderEditor &editor)
    {
        // Saves are awaited first, and draftKey() is read only after they are done.
        waitForTask(editor.savesSettled());
        waitForTask(sidebar->draftMirror().settled(editor.draftKey()));
        waitForTask(r.drafts().draftFileSettled(editor.draftKey()));
    }

    static inline int s_count = 0;
};

} // namespace talvor::test
