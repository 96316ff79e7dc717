#pragma once

#include "core/Date.h"
#include "reminders/model/ReminderDraftSaveState.h"
#include "reminders/model/ReminderEditDraft.h"
#include "reminders/model/ReminderRowData.h"
#include "reminders/sidebar/model/ClockDeadline.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class ReminderCalendar;
class DurableDraftMirror;
class RemindersSidebarHost;
class RemindersViewModel;

// The state and rules of one row's inline reminder editor: the edited title, notes, due date
// and planned duration, the autosave half a second after the last change (and at once when
// editing ends), every change mirrored into the durable draft file, and the two ways out of a
// blocked draft (recovered after a crash, or changed in another program). The row owns it for
// as long as the row lives. Saves go through the reminders model with the revision the editor
// holds; after its own successful save the editor holds the revision that save left, so the
// next autosave of the same session is not taken for a change made elsewhere. Main thread only.
class InlineReminderEditor : public QObject {
    Q_OBJECT

public:
    using Save = std::function<QCoro::Task<ReminderSaveResult>(QString title, QString notes, std::optional<Date> due,
                                                               std::optional<ExternalEditRevision> revision,
                                                               bool dueHasTime)>;
    using Move = std::function<QCoro::Task<bool>(QString externalID, QString listID,
                                                 std::optional<ExternalEditRevision> revision)>;

    struct Services {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        DurableDraftMirror &mirror;
        RemindersSidebarHost &host;
        // Writes an edit; the reminders model's saveReminderEdit when not given.
        Save save;
        // Moves the reminder to a list; the reminders model's moveReminder when not given.
        Move move;
    };

    static constexpr double autosaveSeconds = 0.5;

    // The reminders model's moveReminder.
    static Move modelMove(RemindersViewModel &reminders);

    InlineReminderEditor(Services services, ReminderRowData row, QObject *parent = nullptr);

    // The row the editor belongs to; a reload hands in the fresh row.
    const ReminderRowData &row() const { return m_row; }
    void setRow(ReminderRowData row);
    // The reminder's external identifier when it has one, else the row's identifier.
    QString draftKey() const;
    QString externalID() const;

    // --- Fields -------------------------------------------------------------------------------
    const QString &title() const { return m_title; }
    const QString &notes() const { return m_notes; }
    bool hasDue() const { return m_hasDue; }
    Date due() const { return m_due; }
    // Whether the due has a time of day; a date-only due is edited as a day.
    bool dueHasTime() const { return m_dueHasTime; }
    int durationMinutes() const { return m_durationMinutes; }
    bool durationSuggested() const { return m_durationSuggested; }
    // Each change of the text or the due date schedules an autosave.
    void setTitle(const QString &title);
    void setNotes(const QString &notes);
    void setHasDue(bool hasDue);
    // A date-only due takes the start of the day of `due`.
    void setDue(Date due);
    // Gives the due a time of day (the current quarter hour, on its day) or takes it away
    // (the start of its day).
    void setDueHasTime(bool hasTime);
    // The user cleared the title of a reminder that has one: nothing can be saved.
    bool needsTitle() const;
    ReminderEditDraft currentDraft() const;
    const std::optional<ReminderEditDraft> &baseDraft() const { return m_baseDraft; }
    const std::optional<ExternalEditRevision> &revision() const { return m_revision; }

    // --- Session ------------------------------------------------------------------------------
    // Fills the fields from the row (or the row's unsaved draft) and takes its revision.
    void loadEditorState(const ReminderRowData &row);
    // Keeps a suggested duration and saves at once.
    void finishEditing();
    void scheduleAutosave();
    bool autosavePending() const { return m_autosave.isPending(); }
    // Runs a due autosave now; the timer does it on its own.
    void fireAutosaveIfDue() { m_autosave.fireIfDue(); }
    // Records the current draft and mirrors it durably; its generation.
    quint64 recordDraft();
    // Saves the draft of that generation if it is still the latest.
    QCoro::Task<> runSaveAttempt(quint64 generation);
    // Finishes when the last save the editor started on its own is done.
    QCoro::Task<> savesSettled();
    // Re-reads the reminder while nothing is edited, so a change made elsewhere shows.
    QCoro::Task<> refreshFromStore();

    // --- Actions taking effect at once ----------------------------------------------------
    void selectDuration(int minutes);
    // Forgets a suggested duration without storing it; a chosen one stays.
    void dismissSuggestion();
    QCoro::Task<> moveToList(QString listID);
    QCoro::Task<> deleteReminder();

    // --- Blocked drafts -----------------------------------------------------------------------
    bool isBlocked() const;
    std::optional<ReminderDraftBlockReason> blockReason() const;
    bool isResolving() const { return m_isResolving; }
    // Take the stored version and drop the draft; write the draft over the stored version.
    // A second press while one runs does nothing.
    QCoro::Task<> keepStoredVersion();
    QCoro::Task<> applyDraft();

    // The texts of the banner for the block reason: message, first and second button.
    struct BannerTexts {
        QString message;
        QString keep;
        QString apply;
    };
    static BannerTexts bannerTexts(std::optional<ReminderDraftBlockReason> reason);

Q_SIGNALS:
    // The user changed a field, the duration or the list (a load is no edit).
    void edited();
    // The fields were replaced by a load.
    void loaded();
    void durationChanged();
    void titleStateChanged();
    void blockedChanged();
    void resolvingChanged();

private:
    // The editable text of a row as stored: an untitled reminder has the empty title.
    static ReminderEditDraft storedDraft(const ReminderRowData &row);
    // The fields hold the stored text and no unsaved draft waits.
    bool isUntouched() const;
    void suggestDuration(const ReminderRowData &row);
    void startSave(quint64 generation);
    void setResolving(bool resolving);
    bool resolveStarts();

    Services m_services;
    ReminderRowData m_row;

    QString m_title;
    QString m_notes;
    bool m_hasDue = false;
    Date m_due;
    bool m_dueHasTime = true;
    int m_durationMinutes = 0;
    bool m_durationSuggested = false;
    std::optional<ReminderEditDraft> m_baseDraft;
    std::optional<ExternalEditRevision> m_revision;
    bool m_isResolving = false;
    // The generation the pending autosave is for.
    quint64 m_autosaveGeneration = 0;
    ClockDeadline m_autosave;
    // The last save started by the autosave or the end of editing.
    std::shared_ptr<QCoro::Task<>> m_saving;
    bool m_blocked = false;
};

} // namespace talvor
