#pragma once

#include "context/model/ContextPanelModel.h"
#include "context/view/ContextServices.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace talvor {

class ContactCardSheet;
class EventContextFooter;
class EventInspector;
class GlassModal;
class NotesBrowser;
class PanelResizeHandle;
class TaskContextPane;

// The column beside the calendar. It shows the item open in the editor (with the event's
// context footer for an existing event), else the task in context, else the notes browser;
// it also holds the contact card sheet its parts open, and the strip that resizes it. The
// editor face is rebuilt when another item opens, the task face when another task comes into
// context; the notes browser lives as long as the panel.
class ContextPanel : public QWidget {
    Q_OBJECT

public:
    // `services` outlive the panel.
    explicit ContextPanel(ContextServices services, QWidget *parent = nullptr);
    ~ContextPanel() override;

    ContextPanelModel &model() { return m_model; }
    ContextPanelModel::Face face() const { return m_model.face(); }
    NotesBrowser *notesBrowser() const { return m_notes; }
    EventInspector *inspector() const;
    EventContextFooter *footer() const;
    TaskContextPane *taskPane() const;
    PanelResizeHandle *resizeHandle() const { return m_handle; }
    // The open contact card, or null.
    ContactCardSheet *contactCard() const;

    // The width the panel is drawn at now: the kept one, at least 400 while editing.
    double drawnWidth() const;

Q_SIGNALS:
    // drawnWidth may have changed.
    void drawnWidthChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFace();
    // Builds the editor face for the item open in the editor; answers whether it was built anew.
    bool buildEditorFace();
    void buildTaskFace();
    void showContactCard();

    ContextServices m_services;
    ContextPanelModel m_model;
    QStackedLayout *m_stack = nullptr;
    NotesBrowser *m_notes = nullptr;
    QWidget *m_editorPage = nullptr;
    QPointer<EventInspector> m_inspector;
    QPointer<EventContextFooter> m_footer;
    QPointer<TaskContextPane> m_task;
    std::optional<QUuid> m_editorID;
    PanelResizeHandle *m_handle = nullptr;
    QPointer<GlassModal> m_sheet;
};

} // namespace talvor
