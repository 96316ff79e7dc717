#pragma once

#include "core/async/BlockingWait.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QDir>
#include <QStringList>

#include <memory>
#include <optional>

namespace talvor::test {

// The reminders model over a fresh calendar tree, a schedule store and a draft file in the
// test's home, with the toasts it shows written down. The draft store and the model can be
// dropped and made again over the same files, as a new run of the program does.
struct RemindersFixture {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway storeGateway {diagnostics, tree.options()};
    LocalObjectStore local =
        openLocalObjectStore(false, QDir(temporaryHome()).filePath(QStringLiteral("Slot-%1.sqlite").arg(++s_count)));
    // The schedule store's saves fail with this while it is set.
    std::optional<ObjectStoreError> scheduleSaveFailure;
    ScheduleStore schedules {local.context,
                             local.status,
                             [this]() -> Result<void, ObjectStoreError> {
                                 if (scheduleSaveFailure)
                                     return Failure {*scheduleSaveFailure};
                                 return local.context->save();
                             },
                             {},
                             tree.clock(),
                             diagnostics};
    ToastCenter toastCenter {tree.clock()};
    QStringList toasts;
    QSet<QString> hidden;
    qint64 defaultMinutes = 45;
    QString draftPath = QDir(temporaryHome()).filePath(QStringLiteral("drafts-%1/reminder-drafts.json").arg(s_count));
    std::unique_ptr<ReminderDraftStore> draftStore;
    std::unique_ptr<RemindersViewModel> model;

    explicit RemindersFixture(ReminderDraftsModel::Options draftOptions = {std::chrono::milliseconds(1), 5})
        : m_draftOptions(draftOptions)
    {
        storeGateway.refreshAccess();
        QObject::connect(&toastCenter, &ToastCenter::currentChanged, [this] {
            if (toastCenter.current())
                toasts.append(toastCenter.current()->message);
        });
        start();
    }

    // A new run over the same tree, schedule and draft file.
    void start()
    {
        model.reset();
        draftStore = std::make_unique<ReminderDraftStore>(ReminderDraftFileOptions {draftPath});
        model = std::make_unique<RemindersViewModel>(
            RemindersViewModel::Services {storeGateway, schedules, *draftStore, diagnostics, &toastCenter},
            RemindersPreferences {[this] { return hidden; }, [this] { return defaultMinutes; }}, tree.clock(),
            CivilCalendar(QLocale(QStringLiteral("de_DE"))), m_draftOptions);
    }

    RemindersViewModel &reminders() { return *model; }
    ReminderDraftsModel &drafts() { return model->drafts(); }

    StoreCalendar list() { return tree.calendar(EntityType::Reminder); }

    // A reminder file written as another program would, named after its UID; `due` is a
    // floating time in Berlin, `dueDay` a date-only due date ("20250301").
    void putReminder(const QString &uid, const QString &title, std::optional<Date> due = std::nullopt,
                     const std::optional<StoreCalendar> &in = std::nullopt, const QString &extra = {})
    {
        QString lines = QStringLiteral("BEGIN:VTODO\nUID:%1\nDTSTAMP:20250301T120000Z\n").arg(uid);
        if (!title.isNull())
            lines += QStringLiteral("SUMMARY:%1\n").arg(title);
        if (due)
            lines += QStringLiteral("DUE:%1\n")
                         .arg(due->toDateTime()
                                  .toTimeZone(QTimeZone("Europe/Berlin"))
                                  .toString(QStringLiteral("yyyyMMdd'T'HHmmss")));
        if (!extra.isEmpty())
            lines += extra + QLatin1Char('\n');
        tree.put(in.value_or(list()), uid + QStringLiteral(".ics"),
                 GatewayFixture::calendarFile({lines + QStringLiteral("END:VTODO")}));
    }

    // Reloads from what the tree holds now (the store's cache is older than its throttle).
    void reload()
    {
        tree.clock().advance(1);
        waitForTask(model->reload());
    }

    ReminderPtr open(const QString &uid) { return model->localReminder(uid); }

    QStringList openTitles() const
    {
        QStringList titles;
        for (const ReminderPtr &reminder : model->unscheduled())
            titles.append(reminder->title());
        return titles;
    }

    // The reminder as the store holds it now.
    ReminderPtr stored(const QString &uid)
    {
        tree.clock().advance(1);
        storeGateway.resetStore();
        return waitForTask(storeGateway.reminder(uid));
    }

    std::optional<ExternalEditRevision> revisionOf(const QString &uid) { return model->rowData(open(uid)).revision; }

    QStringList takeToasts() { return std::exchange(toasts, {}); }

    static inline int s_count = 0;

private:
    ReminderDraftsModel::Options m_draftOptions;
};

} // namespace talvor::test
