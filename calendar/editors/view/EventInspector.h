#pragma once

#include "calendar/editors/session/InspectorForm.h"
#include "calendar/model/CalendarViewModel.h"

#include <QWidget>

#include <functional>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace talvor {

class GuestSection;
class TimeSection;

// The editing panel of one event or reminder: title and calendar, the conflict banner,
// location, URL and guests (GuestSection), the time column (TimeSection), notes and the
// footer. It edits its own copy (an InspectorForm) and
// reports every edit and decision by signals; its host runs the writes and tells it whether
// one runs and which conflict to show. Found by tests through object names ("inspector.*").
class EventInspector : public QWidget {
    Q_OBJECT

public:
    using EditorConflict = CalendarViewModel::EditorConflict;

    // What the host offers beside save and cancel.
    struct Actions {
        bool canDelete = false;
        bool canRecord = false;
        bool canLoadNewer = false;
        bool canKeepMine = false;
        // Inside the context panel: the panel fills its space and scrolls.
        bool isEmbedded = false;
        // A contact dropped on the guests (identifier, name); none refuses every drop.
        std::function<void(const QString &, const QString &)> onContextDrop;
    };

    static constexpr int maximumWidth = 720;
    static constexpr int maximumHeight = 620;
    static constexpr int timeColumnWidth = 262;

    EventInspector(EditTarget target, QList<StoreCalendar> calendars, Actions actions, QWidget *parent = nullptr);

    const EditTarget &target() const { return m_form.target(); }
    const InspectorForm &form() const { return m_form; }

    // While a write runs: the buttons are disabled and Save reads "Saving…".
    void setSaving(bool saving);
    // The banner, shown while a conflict is set; "Recreate with mine" only when `canRecreate`.
    void setConflict(std::optional<EditorConflict> conflict, bool canRecreate);

    QSize sizeHint() const override;

protected:
    // Return saves (the invite field keeps its own Enter, which adds a guest).
    void keyPressEvent(QKeyEvent *event) override;

Q_SIGNALS:
    // Any edit of the copy.
    void changed(const talvor::EditTarget &target);
    // The save flow finished with its scope and invitation choice.
    void saveRequested(const talvor::EditTarget &target);
    void deleteRequested(const talvor::EditTarget &target);
    void returnToListRequested(const talvor::EditTarget &target);
    void cancelRequested();
    void recordRequested();
    void loadNewerRequested();
    void keepMineRequested(const talvor::EditTarget &target);

private:
    QWidget *buildHeader();
    QWidget *buildBanner();
    QWidget *buildDetails();
    QWidget *buildTimeColumn();
    QWidget *buildNotes();
    QWidget *buildFooter();
    // The floating body: details beside the time column, the notes below.
    void layOutFloating(QBoxLayout &root, QWidget *details, QWidget *time, QWidget *notes);
    // The embedded body: one scrolling column.
    void layOutEmbedded(QBoxLayout &root, QWidget *details, QWidget *time, QWidget *notes);
    // Shows the copy's values in the fields without reporting them back, leaving the field
    // being edited as the user has it.
    void refresh(const QWidget *editing = nullptr);
    void edited(const QWidget *editing = nullptr);
    void saveTapped();
    void finishSave(InspectorForm::SaveStep step);
    void fillCalendarMenu();

    InspectorForm m_form;
    Actions m_actions;
    bool m_saving = false;
    bool m_refreshing = false;
    std::optional<EditorConflict> m_conflict;
    bool m_canRecreate = true;

    QLineEdit *m_title = nullptr;
    QToolButton *m_calendarMenu = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_loadNewer = nullptr;
    QPushButton *m_keepMine = nullptr;
    QLineEdit *m_location = nullptr;
    QLineEdit *m_url = nullptr;
    GuestSection *m_guests = nullptr;
    TimeSection *m_time = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_record = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::EditTarget)
