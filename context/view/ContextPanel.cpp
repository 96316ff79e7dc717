/*
 * Shows one of three faces in a stacked layout and follows the panel model: its signals lead to
 * showFace and showContactCard, while the editor session's changes are fed into the model first.
 * The notes browser is built once and kept, whereas the editor and task pages are built on demand
 * and dropped when their face goes. The contact card is a modal sheet over the whole window,
 * opened and closed only through the model's contact identifier. The resize strip lies outside the
 * layout, so it is placed and raised by hand.
 */
#include "context/view/ContextPanel.h"

#include "calendar/editors/session/EventEditorSession.h"
#include "calendar/editors/view/SessionInspector.h"
#include "contacts/view/ContactCardSheet.h"
#include "context/model/PanelResizeDrag.h"
#include "context/view/EventContextFooter.h"
#include "context/view/NotesBrowser.h"
#include "context/view/PanelResizeHandle.h"
#include "context/view/TaskContextPane.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/ContextPanelWidth.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassModal.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

ContextPanel::ContextPanel(ContextServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_model(m_services.notes)
{
    setObjectName(u"context.panel"_s);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_notes = new NotesBrowser(m_model, m_services, this);
    m_stack->addWidget(m_notes);

    UserDefaults &defaults = m_services.defaults;
    // The callbacks hold the defaults store by reference, so it must outlive the handle; the width
    // itself is kept there and not in the panel.
    m_handle = new PanelResizeHandle({[&defaults] { return ContextPanelWidth::kept(defaults); },
                                      [&defaults](double width) {
                                          std::ignore = defaults.set(ContextPanelWidth::key, width);
                                      },
                                      ContextPanelWidth::resetWidth},
                                     ContextPanelWidth::lowerBound, ContextPanelWidth::upperBound, false, this);

    // Set before the signals are connected, so the first face is built once, by the showFace call
    // at the end.
    m_model.setEditorOpen(m_services.editor.eventEditor().has_value());
    connect(&m_model, &ContextPanelModel::faceChanged, this, &ContextPanel::showFace);
    connect(&m_model, &ContextPanelModel::contactCardIDChanged, this, &ContextPanel::showContactCard);
    connect(&m_services.editor, &EventEditorSession::eventEditorChanged, this, [this] {
        const auto &copy = m_services.editor.eventEditor();
        // Must be read before setEditorOpen overwrites the flag. When the editor opens or closes,
        // the model's faceChanged is left to bring showFace; the direct call below covers only a
        // switch from one item to another.
        const bool faceChanges = m_model.editorOpen() != copy.has_value();
        m_model.setEditorOpen(copy.has_value());
        // Another item on the editor face rebuilds the editor; a new copy of the same keeps it.
        if (!faceChanges && copy && m_editorID != copy->id)
            showFace();
    });
    showFace();
}

ContextPanel::~ContextPanel()
{
    // The sheet is a child of the window, not of the panel, so Qt would not delete it along with
    // the panel.
    if (m_sheet)
        delete m_sheet;
}

EventInspector *ContextPanel::inspector() const
{
    return m_inspector;
}

EventContextFooter *ContextPanel::footer() const
{
    return m_footer;
}

TaskContextPane *ContextPanel::taskPane() const
{
    return m_task;
}

ContactCardSheet *ContextPanel::contactCard() const
{
    return m_sheet ? qobject_cast<ContactCardSheet *>(m_sheet->content()) : nullptr;
}

double ContextPanel::drawnWidth() const
{
    return ContextPanelWidth::drawn(ContextPanelWidth::kept(m_services.defaults),
                                    m_model.face() == ContextPanelModel::Face::Editor);
}

void ContextPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip covers the full height at the left edge and must stay above the pages to receive
    // the pointer.
    m_handle->setGeometry(0, 0, PanelResizeHandle::stripWidth, height());
    m_handle->raise();
}

void ContextPanel::showFace()
{
    const ContextPanelModel::Face face = m_model.face();
    // A face that goes is rebuilt the next time it shows.
    if (face != ContextPanelModel::Face::Editor && m_editorPage) {
        // Deletion is deferred so that a handler still running inside the page can finish;
        // clearing the pointer and the identifier at once makes the next buildEditorFace start
        // afresh.
        m_editorPage->deleteLater();
        m_editorPage = nullptr;
        m_editorID.reset();
    }
    if (face != ContextPanelModel::Face::Task && m_task) {
        m_task->deleteLater();
        m_task = nullptr;
    }
    switch (face) {
    case ContextPanelModel::Face::Editor: {
        // False when the page already shows this item, so running showFace again does not take the
        // focus.
        const bool built = buildEditorFace();
        m_stack->setCurrentWidget(m_editorPage);
        // A new item's title is typed at once, as the floating editor has it on opening; an
        // existing item leaves the keys where they were, with the calendar's own.
        if (built && !m_services.editor.eventEditor()->item)
            m_inspector->setFocus(Qt::OtherFocusReason);
        break;
    }
    case ContextPanelModel::Face::Task:
        buildTaskFace();
        m_stack->setCurrentWidget(m_task);
        break;
    case ContextPanelModel::Face::Notes:
        m_stack->setCurrentWidget(m_notes);
        break;
    }
    // The window draws the panel at least this wide.
    setMinimumWidth(face == ContextPanelModel::Face::Editor ? int(ContextPanelWidth::editingMinimum) : 0);
    // A page added or made current may be stacked above the strip, so it is raised again after
    // each switch.
    m_handle->raise();
    Q_EMIT drawnWidthChanged();
}

bool ContextPanel::buildEditorFace()
{
    // Needs an open editor, since the optional is dereferenced unchecked. The Editor face meets
    // this because the model's flag is set from has_value().
    const EditTarget &copy = *m_services.editor.eventEditor();
    if (m_editorPage && m_editorID == copy.id)
        return false;
    if (m_editorPage)
        m_editorPage->deleteLater();
    m_editorID = copy.id;
    m_editorPage = new QWidget(this);
    m_editorPage->setObjectName(u"context.editor"_s);
    auto *column = new QVBoxLayout(m_editorPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The event of the face: an existing calendar event, else none (a new item or a reminder).
    EventPtr event;
    if (copy.item) {
        if (const PlannedItem::EventCase *eventCase = copy.item->asEvent())
            event = eventCase->event;
    }
    EventInspector::Actions actions;
    actions.canDelete = copy.item.has_value();
    actions.isEmbedded = true;
    if (event && m_services.inviteContact) {
        // The drop action holds its own copies of the callback and the event, so it depends on
        // neither this function's locals nor the panel's services.
        const auto invite = m_services.inviteContact;
        actions.onContextDrop = [invite, event](const QString &contactID, const QString &) { invite(contactID, event); };
    }
    // Inspector, divider and footer are all children of the page, so deleting the page removes
    // them together.
    m_inspector = makeSessionInspector(m_services.editor, actions, m_services.recordMeeting, m_editorPage);
    column->addWidget(m_inspector, 1);
    if (event) {
        column->addWidget(new Divider(Qt::Horizontal, 0.12, m_editorPage));
        m_footer = new EventContextFooter(m_services, event, [this](const QString &id) { m_model.showContactCard(id); },
                                          EventContextFooter::Tab::People, m_editorPage);
        column->addWidget(m_footer);
    }
    m_stack->addWidget(m_editorPage);
    return true;
}

void ContextPanel::buildTaskFace()
{
    // Without a task in context the identifier is empty, and the comparison below works on that
    // like on any other.
    const QString id = m_model.contextReminderID().value_or(QString());
    // The same reminder keeps its pane and whatever state the pane holds; another one gets a new
    // pane.
    if (m_task && m_task->reminderID() == id)
        return;
    if (m_task)
        m_task->deleteLater();
    m_task = new TaskContextPane(m_services, m_services.taskContext(id), [this](const QString &contactID) { m_model.showContactCard(contactID); },
                                 this);
    m_stack->addWidget(m_task);
}

void ContextPanel::showContactCard()
{
    const std::optional<QString> &id = m_model.contactCardID();
    // No identifier means the card is to close; when there is no sheet either, nothing happens.
    if (!id) {
        if (m_sheet) {
            m_sheet->close();
            m_sheet->deleteLater();
        }
        return;
    }
    QWidget *host = window();
    // A sheet already open is reused when another contact is chosen: only its content is replaced,
    // and dismissed is connected once per sheet.
    if (!m_sheet) {
        m_sheet = new GlassModal(m_services.motion, host);
        m_sheet->setObjectName(u"context.contactCard"_s);
        // Dismissing the sheet goes through the model, as the card's own close callback does, so
        // the stored identifier is cleared whichever way the card goes.
        connect(m_sheet, &GlassModal::dismissed, this, [this] { m_model.closeContactCard(); });
    }
    m_sheet->setContent(new ContactCardSheet(m_services.contacts, *id, [this] { m_model.closeContactCard(); }));
    m_sheet->setGeometry(host->rect());
    m_sheet->raise();
    m_sheet->present();
}

} // namespace talvor
