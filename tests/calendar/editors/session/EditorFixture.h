#pragma once

#include "calendar/editors/session/EventEditorSession.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"

#include <QCoroSignal>

#include <QDir>
#include <QList>
#include <QStringList>

namespace talvor::test {

// The event editor over the calendar and reminders models of one fresh calendar tree; the
// deletions it asks for and the toasts it shows are written down.
struct EditorFixture {
    CalendarScreen screen;
    ToastCenter toastCenter {screen.tree.clock()};
    QStringList toasts;
    ReminderDraftStore drafts {ReminderDraftFileOptions {
        QDir(temporaryHome()).filePath(QStringLiteral("editor-drafts-%1/reminder-drafts.json").arg(++s_count))}};
    RemindersViewModel reminders {
        RemindersViewModel::Services {screen.storeGateway, screen.schedules, drafts, screen.diagnostics, &toastCenter},
        RemindersPreferences {}, screen.tree.clock(), CivilCalendar(QLocale(QStringLiteral("de_DE")))};
    // What the hooks were asked to delete, by title, and their answer.
    QStringList deletedEvents;
    QStringList deletedReminders;
    bool deletionAnswer = true;
    // While set, an event deletion waits until the gate's object name changes.
    QObject *deletionGate = nullptr;
    int rekeys = 0;
    int syncs = 0;
    // The meetings handed to the invitation hook, by title, and its answer.
    QStringList invited;
    InviteOutcome inviteAnswer = InviteOutcome::needsAccount();
    EventEditorSession session {EventEditorSession::Services {screen.model, reminders, toastCenter, &screen.travelTimes,
                                                              [this](PlannedItem item) -> QCoro::Task<bool> {
                                                                  deletedEvents.append(item.title());
                                                                  if (QObject *gate = deletionGate)
                                                                      co_await qCoro(gate, &QObject::objectNameChanged);
                                                                  co_return deletionAnswer;
                                                              },
                                                              [this](ReminderPtr reminder) -> QCoro::Task<bool> {
                                                                  deletedReminders.append(reminder->title());
                                                                  co_return deletionAnswer;
                                                              },
                                                              [this]() -> QCoro::Task<> {
                                                                  ++rekeys;
                                                                  co_return;
                                                              },
                                                              [this] { ++syncs; },
                                                              [this](EditTarget target) -> QCoro::Task<InviteOutcome> {
                                                                  invited.append(target.title);
                                                                  co_return inviteAnswer;
                                                              }}};

    EditorFixture()
    {
        // The model's own toasts go to the same center, as in the program.
        screen.model.setErrorToast([this](const QString &message) { toastCenter.show(message, true); });
        QObject::connect(&toastCenter, &ToastCenter::currentChanged, [this] {
            if (toastCenter.current())
                toasts.append(toastCenter.current()->message);
        });
    }

    EditTarget copyOf(const PlannedItem &item)
    {
        EditTargetSources sources;
        sources.storeGateway = &screen.storeGateway;
        sources.travelTimes = &screen.travelTimes;
        sources.calendar = screen.model.calendar();
        return EditTarget::of(item, sources);
    }
    EditTarget eventCopy(const QString &title, Date day) { return copyOf(*screen.eventItem(title, day)); }

    // Opens the editor on the event with that title on the day.
    EditTarget open(const QString &title, Date day)
    {
        EditTarget target = eventCopy(title, day);
        session.setEventEditor(target);
        return target;
    }

    // Another program rewrites the file a minute later.
    void rewriteBehind(const QString &fileName, QByteArray bytes)
    {
        screen.tree.clock().advance(60);
        bytes.replace("DTSTAMP:20250301T120000Z", "DTSTAMP:20250301T130000Z\r\nLAST-MODIFIED:20250301T130000Z");
        screen.tree.put(screen.tree.calendar(), fileName, bytes);
    }

    static inline int s_count = 0;
};

} // namespace talvor::test
