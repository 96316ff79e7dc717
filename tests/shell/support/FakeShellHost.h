/*
 * Stands in for the application object in shell tests: commands are appended to a list of calls,
 * and state lives in public fields that the overridden getters read back. Writing a field directly
 * changes what the getters answer but tells nobody, which suits state staged before a window
 * exists. The setters store the new value first and then emit the matching signal, only on a real
 * change, so connected views read the new value in their slots. The coroutine commands never
 * suspend, so their effect is complete when the call returns.
 */
#pragma once

#include "shell/model/ShellHost.h"

#include <QHash>
#include <QStringList>

namespace talvor::test {

// The application object as the shell sees it, kept in plain fields; every command is
// written down in `calls` ("focusSearch", "setAllListsCollapsed true", ...).
class FakeShellHost : public ShellHost {
    Q_OBJECT

public:
    Workspace currentWorkspace = Workspace::Calendar;
    bool accessGranted = true;
    // The answer a run before kept.
    bool accessGivenBefore = false;
    // False makes isIdleForOnboarding answer false whatever the palettes say.
    bool otherFlowsIdle = true;
    bool selectedNote = false;
    bool syncing = false;
    bool shownSettings = false;
    int settingsRequests = 0;
    QString paneTitle = QStringLiteral("General");
    // A palette without an entry counts as hidden, because QHash::value gives false for a missing
    // key.
    QHash<Palette, bool> palettes;
    std::optional<ContactEventChoice> choice;
    std::optional<PendingInvite> invite;
    std::optional<RequiredModel> model;
    QStringList calls;
    // Granted by startRequestingAccess.
    bool grantOnRequest = true;

    Workspace workspace() const override { return currentWorkspace; }
    void setWorkspace(Workspace workspace) override
    {
        // Recorded before the comparison, so a request for the workspace already shown still
        // leaves an entry, though no signal follows. The entry holds the enum's number, not its
        // name.
        calls.append(QStringLiteral("setWorkspace %1").arg(int(workspace)));
        if (workspace == currentWorkspace)
            return;
        currentWorkspace = workspace;
        Q_EMIT workspaceChanged();
    }

    bool scheduleAccessGranted() const override { return accessGranted; }
    // As the program's: the access given before counts until the start has looked.
    bool scheduleAccessExpected() const override { return accessGranted || accessGivenBefore; }
    // Used by tests directly and by startRequestingAccess. An equal value returns early, so a
    // refusal while access is already refused emits nothing.
    void setAccessGranted(bool granted)
    {
        if (granted == accessGranted)
            return;
        accessGranted = granted;
        Q_EMIT scheduleAccessChanged();
    }
    QCoro::Task<> start() override
    {
        calls.append(QStringLiteral("start"));
        co_return;
    }
    QCoro::Task<> startRequestingAccess() override
    {
        calls.append(QStringLiteral("startRequestingAccess"));
        // Runs before the task ends, so whoever awaits the request already finds the answer in
        // scheduleAccessGranted.
        setAccessGranted(grantOnRequest);
        co_return;
    }
    QCoro::Task<> reloadAll() override
    {
        calls.append(QStringLiteral("reloadAll"));
        co_return;
    }

    bool isPaletteShown(Palette palette) const override { return palettes.value(palette); }
    void setPaletteShown(Palette palette, bool shown) override
    {
        if (palettes.value(palette) == shown)
            return;
        palettes[palette] = shown;
        Q_EMIT paletteChanged(palette);
    }
    // Idle needs both: no other flow at work and every palette hidden. An empty hash counts as all
    // hidden.
    bool isIdleForOnboarding() const override
    {
        if (!otherFlowsIdle)
            return false;
        // Iterating a QHash yields its values, so this walks the shown flags and not the palettes.
        for (auto shown : palettes) {
            if (shown)
                return false;
        }
        return true;
    }

    void focusSearch() override { calls.append(QStringLiteral("focusSearch")); }
    void startDictation() override { calls.append(QStringLiteral("startDictation")); }
    void setAllListsCollapsed(bool collapsed) override
    {
        calls.append(QStringLiteral("setAllListsCollapsed %1").arg(collapsed ? u"true" : u"false"));
    }
    void showTodaysReminders() override { calls.append(QStringLiteral("showTodaysReminders")); }
    void showToday() override { calls.append(QStringLiteral("showToday")); }
    void restoreLastDeleted() override { calls.append(QStringLiteral("restoreLastDeleted")); }
    void newEvent() override { calls.append(QStringLiteral("newEvent")); }
    void showTranscription() override { calls.append(QStringLiteral("showTranscription")); }

    bool hasSelectedNote() const override { return selectedNote; }
    bool notesSyncing() const override { return syncing; }
    void createNote() override { calls.append(QStringLiteral("createNote")); }
    void syncNotes() override { calls.append(QStringLiteral("syncNotes")); }
    void refreshNotes() override { calls.append(QStringLiteral("refreshNotes")); }

    void openSettings() override
    {
        calls.append(QStringLiteral("openSettings"));
        requestSettings();
    }
    void openModelSettings() override
    {
        calls.append(QStringLiteral("openModelSettings"));
        requestSettings();
    }
    bool settingsShown() const override { return shownSettings; }
    void setSettingsShown(bool shown) override
    {
        if (shown == shownSettings)
            return;
        shownSettings = shown;
        Q_EMIT settingsShownChanged();
    }
    int settingsPresentationRequest() const override { return settingsRequests; }
    QString settingsTitle() const override { return paneTitle; }

    std::optional<ContactEventChoice> contactEventChoice() const override { return choice; }
    void setContactEventChoice(const std::optional<ContactEventChoice> &value) override
    {
        // Two empty optionals compare equal, so clearing a choice that is not there emits nothing.
        if (value == choice)
            return;
        choice = value;
        Q_EMIT contactEventChoiceChanged();
    }
    std::optional<PendingInvite> pendingInvite() const override { return invite; }
    void setPendingInvite(const std::optional<PendingInvite> &value) override
    {
        if (value == invite)
            return;
        invite = value;
        Q_EMIT pendingInviteChanged();
    }
    std::optional<RequiredModel> requiredModel() const override { return model; }
    void setRequiredModel(std::optional<RequiredModel> value) override
    {
        if (value == model)
            return;
        model = value;
        Q_EMIT requiredModelChanged();
    }
    QCoro::Task<> inviteAttendee(QString email, QString displayName, EventPtr) override
    {
        // The event is left out of the entry; a test can read back only the address and the name.
        calls.append(QStringLiteral("inviteAttendee %1 %2").arg(email, displayName));
        co_return;
    }

private:
    // The first request emits both signals; a repeat while the settings are open emits only the
    // request signal, since setSettingsShown returns early. The growing counter tells the repeat
    // from the request before it: two openSettings calls in a row leave the shown flag true and
    // the counter at 2.
    void requestSettings()
    {
        setSettingsShown(true);
        ++settingsRequests;
        Q_EMIT settingsPresentationRequestChanged();
    }
};

} // namespace talvor::test
