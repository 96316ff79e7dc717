/*
 * Builds the screen around one project's map: a header with tools, a strip of tabs, the map or an
 * empty page, the search hits floating above, and modal forms over it all. Controls mostly just
 * call the canvas model; its signals bring the outcome back, contentChanged through followProject
 * and stateChanged through followState. syncModal turns a piece of the model's state into an open
 * or closed modal, and dismissing the modal resets that state. The status review hangs on the
 * chat's own model instead, and the contact editor is opened directly, with no state behind it.
 */
#include "people/view/PeopleCanvasView.h"

#include "core/LocalizedText.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/graph/PeopleViewModel.h"
#include "contacts/view/ContactEditor.h"
#include "people/model/AIReviewModel.h"
#include "people/model/AddMemberModel.h"
#include "people/model/PersonInspectorModel.h"
#include "people/view/AIReviewSheet.h"
#include "people/view/AddMemberPanel.h"
#include "people/view/FamiliarityTabBar.h"
#include "people/view/FamiliarityTagForm.h"
#include "people/view/MapForms.h"
#include "people/view/MapSearchResults.h"
#include "people/view/PeopleChatSheet.h"
#include "people/view/PeopleMapView.h"
#include "people/view/PersonInspector.h"
#include "people/view/ProjectSettingsPanel.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/chrome/EmptyState.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassModal.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Both the toolbar's layout and the sum in chooseToolbarWidth use this; if they differed, the fit
// would be misjudged.
constexpr int toolSpacing = 10;

// The project's colour dot.
class ColorDot : public QWidget {
public:
    explicit ColorDot(QWidget *parent) : QWidget(parent) { setFixedSize(9, 9); }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// The mode hint: accent text on a pale accent capsule.
class HintLabel : public ShellLabel {
public:
    explicit HintLabel(QWidget *parent) : ShellLabel(QString(), 11, QFont::Medium, 1.0, parent)
    {
        // Widens the label around its text, so that the capsule painted over the whole rect has
        // room at the ends.
        setContentsMargins(10, 5, 10, 5);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::accent(palette()), 0.16));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The base class opens a painter of its own on this widget, and a widget takes one active
        // painter at a time, so this one must end first.
        painter.end();
        ShellLabel::paintEvent(event);
    }
};

} // namespace

// The model is built in the initializer list because the children made in the body are handed
// references to it. It takes over the project passed in, while the view keeps the hooks for the
// panels it makes later.
PeopleCanvasView::PeopleCanvasView(PeopleViewModel &people, PeopleProject project, ContactsService *contacts,
                                   Motion &motion, PeopleCanvasHooks hooks, QWidget *parent)
    : QWidget(parent),
      m_model(std::make_unique<PeopleCanvasModel>(people, std::move(project))),
      m_contacts(contacts),
      m_motion(motion),
      m_hooks(std::move(hooks))
{
    setObjectName(u"people.canvas"_s);
    // Lets the canvas itself hold the focus, by click or by Tab, so that Escape reaches
    // keyPressEvent when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    auto *tabsScroll = new QScrollArea(this);
    tabsScroll->setObjectName(u"people.filters.scroll"_s);
    tabsScroll->setFrameShape(QFrame::NoFrame);
    tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsScroll->setWidgetResizable(true);
    tabsScroll->viewport()->setAutoFillBackground(false);
    m_tabs = new FamiliarityTabBar(*m_model,
                                   [this](const FamiliarityTag &tag) {
                                       // Without a confirm hook the question counts as answered
                                       // yes; with one, its answer is passed on.
                                       return !m_hooks.confirm ||
                                              m_hooks.confirm(FamiliarityTabBar::deletionTitle(tag),
                                                              localized(u"Удалить категорию", u"Delete category"));
                                   },
                                   tabsScroll);
    // QScrollArea::setWidget switches the widget's background filling on, so filling has to be
    // turned off after this call, not before it.
    tabsScroll->setWidget(m_tabs);
    // On the screen's own background.
    m_tabs->setAutoFillBackground(false);
    tabsScroll->setFixedHeight(m_tabs->sizeHint().height());
    column->addWidget(tabsScroll);
    column->addWidget(new Divider(Qt::Horizontal, 0.06, this));

    m_body = new QStackedWidget(this);
    m_empty = new EmptyState(u"person.crop.circle.badge.plus"_s,
                             localized(u"В проекте пока нет людей", u"No people in this project yet"), QString(), m_body);
    m_empty->setObjectName(u"people.canvas.empty"_s);
    m_empty->setPaintsBackground(false);
    QPushButton *member = m_empty->addButton(localized(u"Участник", u"Member"), true);
    member->setObjectName(u"people.canvas.empty.member"_s);
    member->setIcon(SymbolIcon::icon(u"plus"_s, Qt::white));
    connect(member, &QPushButton::clicked, this, [this] { m_model->setShowsAddMember(true); });
    m_map = new PeopleMapView(*m_model, contacts, motion, m_body);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_map);
    column->addWidget(m_body, 1);

    // In no layout, so that it can float over the map: placeOverlays gives it its position, and
    // the list sets its own size.
    m_results = new MapSearchResults(*m_model, contacts, this);

    // Connected once all the widgets exist, as both slots use them without checking. The two
    // direct calls then bring the view in line with a model whose signals nobody here has heard
    // yet.
    connect(m_model.get(), &PeopleCanvasModel::contentChanged, this, &PeopleCanvasView::followProject);
    connect(m_model.get(), &PeopleCanvasModel::stateChanged, this, &PeopleCanvasView::followState);
    followProject();
    followState();
}

// The children have to be deleted here: members such as m_model are destroyed before the QWidget
// base class deletes the children that are left, which would then hold references to a dead model.
PeopleCanvasView::~PeopleCanvasView()
{
    // The children read the model while they go.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

// Where the map starts below the header, the tabs and the divider, in this widget's coordinates.
// It is meaningful once the layout has placed the body.
int PeopleCanvasView::mapTop() const
{
    return m_body->y();
}

// Makes a tool button and lists it in m_tools, whose titles chooseToolbarWidth shows or hides. The
// title is also set as tooltip and accessible name, so the button can still be told apart when
// just its symbol is left. m_toolbar must exist already, as it becomes the parent.
CapsuleButton *PeopleCanvasView::addTool(const QString &symbol, const QString &title, const QString &name,
                                         QHBoxLayout *row)
{
    auto *button = new CapsuleButton({symbol, 12, 12}, m_toolbar);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setTitle(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    row->addWidget(button);
    m_tools.append(button);
    return button;
}

QWidget *PeopleCanvasView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"people.canvas.header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 24, 16, 10);
    row->setSpacing(10);
    auto *dot = new ColorDot(header);
    // Kept as a plain QWidget, since ColorDot is local to this file. followProject casts it back
    // without a check, so it must stay a ColorDot.
    m_dot = dot;
    row->addWidget(dot);
    m_name = new ShellLabel(QString(), 16, QFont::DemiBold, 1.0, header);
    m_name->setObjectName(u"people.canvas.name"_s);
    // A project name that contains markup is shown as typed instead of being rendered.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setElideMode(Qt::ElideRight);
    row->addWidget(m_name, 0);
    auto *settings = new QToolButton(header);
    settings->setObjectName(u"people.canvas.settings"_s);
    settings->setAutoRaise(true);
    settings->setIcon(SymbolIcon::icon(u"gearshape"_s, ShellColors::secondaryText(palette())));
    settings->setIconSize(QSize(14, 14));
    settings->setToolTip(localized(u"Настройки проекта", u"Project settings"));
    settings->setAccessibleName(settings->toolTip());
    connect(settings, &QToolButton::clicked, this, [this] { m_model->setShowsProjectSettings(true); });
    row->addWidget(settings);
    row->addStretch(1);

    m_toolbar = new QWidget(header);
    m_toolbar->setObjectName(u"people.canvas.toolbar"_s);
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(toolSpacing);
    m_hint = new HintLabel(m_toolbar);
    m_hint->setObjectName(u"people.canvas.hint"_s);
    m_hint->setBaseColor(ShellColors::accent(palette()));
    tools->addWidget(m_hint);
    CapsuleButton *member = addTool(u"plus"_s, localized(u"Участник", u"Member"), u"people.canvas.member"_s, tools);
    connect(member, &CapsuleButton::clicked, this, [this] { m_model->setShowsAddMember(true); });
    m_link = addTool(u"link"_s, localized(u"Связать", u"Link"), u"people.canvas.link"_s, tools);
    connect(m_link, &CapsuleButton::clicked, this, [this] { m_model->pressLink(); });
    m_group = addTool(u"rectangle.dashed"_s, localized(u"Группа", u"Group"), u"people.canvas.group"_s, tools);
    connect(m_group, &CapsuleButton::clicked, this, [this] { m_model->pressGroup(); });
    m_ai = addTool(u"sparkles"_s, u"AI"_s, u"people.canvas.ai"_s, tools);
    // The chat opens when the hook is set and reports it available. Otherwise requireModel is
    // called, if there is one; with neither hook set the click does nothing.
    connect(m_ai, &CapsuleButton::clicked, this, [this] {
        if (m_hooks.chatAvailable && m_hooks.chatAvailable())
            m_model->setShowsChat(true);
        else if (m_hooks.requireModel)
            m_hooks.requireModel();
    });
    m_search = makeSearchControl();
    tools->addWidget(m_search);

    // The layout switch: two segments, the org tree and the free map.
    auto *layoutSwitch = new QWidget(m_toolbar);
    layoutSwitch->setObjectName(u"people.canvas.layout"_s);
    layoutSwitch->setToolTip(
        localized(u"Раскладка: дерево оргструктуры или свободная карта", u"Layout: org tree or free map"));
    auto *segments = new QHBoxLayout(layoutSwitch);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    // The two segments are not made by addTool and so are missing from m_tools. chooseToolbarWidth
    // adds them by hand, both to its sum and to the list of buttons whose titles it switches.
    m_treeLayout = new CapsuleButton({u"list.bullet.indent"_s, 12, 12}, layoutSwitch);
    m_treeLayout->setObjectName(u"people.canvas.layout.tree"_s);
    m_treeLayout->setTitle(localized(u"Оргструктура", u"Org"));
    m_freeLayout = new CapsuleButton({u"point.3.connected.trianglepath.dotted"_s, 12, 12}, layoutSwitch);
    m_freeLayout->setObjectName(u"people.canvas.layout.free"_s);
    m_freeLayout->setTitle(localized(u"Карта", u"Map"));
    for (CapsuleButton *segment : {m_treeLayout, m_freeLayout}) {
        segment->setToolTip(layoutSwitch->toolTip());
        segment->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        segment->setAccessibleName(segment->symbol());
        segments->addWidget(segment);
    }
    m_treeLayout->setAccessibleName(localized(u"Оргструктура", u"Org"));
    m_freeLayout->setAccessibleName(localized(u"Карта", u"Map"));
    // The handlers leave the segments' selection alone: followProject sets both from
    // project.layoutTree, one as the opposite of the other, so they cannot disagree with the
    // project.
    connect(m_treeLayout, &CapsuleButton::clicked, this, [this] { m_model->setLayoutTree(true); });
    connect(m_freeLayout, &CapsuleButton::clicked, this, [this] { m_model->setLayoutTree(false); });
    tools->addWidget(layoutSwitch);
    row->addWidget(m_toolbar);
    return header;
}

// Holds both forms of the search side by side, the button that opens it and the field with its
// close button. followState shows one of them, by the model's isSearching().
QWidget *PeopleCanvasView::makeSearchControl()
{
    auto *control = new QWidget(m_toolbar);
    control->setObjectName(u"people.canvas.search"_s);
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    m_searchOpen = new CapsuleButton({u"magnifyingglass"_s, 12, 12}, control);
    m_searchOpen->setObjectName(u"people.canvas.search.open"_s);
    m_searchOpen->setShowsTitle(false);
    m_searchOpen->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_searchOpen->setToolTip(localized(u"Поиск по карте", u"Search the map"));
    m_searchOpen->setAccessibleName(m_searchOpen->toolTip());
    row->addWidget(m_searchOpen);

    m_searchField = new QWidget(control);
    auto *field = new QHBoxLayout(m_searchField);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(6);
    m_searchText = new QLineEdit(m_searchField);
    m_searchText->setObjectName(u"people.canvas.search.field"_s);
    m_searchText->setPlaceholderText(localized(u"Поиск", u"Search"));
    m_searchText->setFixedWidth(130);
    m_searchText->setClearButtonEnabled(false);
    m_searchText->addAction(SymbolIcon::icon(u"magnifyingglass"_s, ShellColors::secondaryText(palette())),
                            QLineEdit::LeadingPosition);
    auto *close = new QToolButton(m_searchField);
    close->setObjectName(u"people.canvas.search.close"_s);
    close->setAutoRaise(true);
    close->setIcon(SymbolIcon::icon(u"xmark.circle.fill"_s, ShellColors::secondaryText(palette())));
    close->setIconSize(QSize(12, 12));
    close->setAccessibleName(localized(u"Закрыть поиск", u"Close search"));
    field->addWidget(m_searchText);
    field->addWidget(close);
    row->addWidget(m_searchField);

    connect(m_searchOpen, &CapsuleButton::clicked, this, [this] {
        m_model->openSearch();
        // The focus is set from the event loop, after openSearch() has returned and followState
        // has had its chance to show the field. With the field as the timer's context, the call is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, m_searchText, [field = m_searchText] { field->setFocus(Qt::OtherFocusReason); });
    });
    // textEdited reports the user's typing but not setText(), so the text that followState writes
    // into the field is not sent back to the model.
    connect(m_searchText, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setSearchText(text); });
    connect(m_searchText, &QLineEdit::returnPressed, this, [this] { m_model->submitSearch(); });
    connect(close, &QToolButton::clicked, this, [this] { m_model->closeSearch(); });
    return control;
}

// Brings the header and the body in line with the project. Without members the AI and search tools
// are hidden and the empty page replaces the map. The toolbar's width is chosen near the end,
// since it depends on the name and on which tools are visible.
void PeopleCanvasView::followProject()
{
    const PeopleProject &project = m_model->project();
    // A colour string that gives no colour falls back to the accent.
    static_cast<ColorDot *>(m_dot)->setColor(colorFromHex(project.colorHex).value_or(ShellColors::accent(palette())));
    m_name->setText(project.name);
    const bool hasMembers = !project.members.isEmpty();
    m_ai->setVisible(hasMembers);
    m_search->setVisible(hasMembers);
    m_treeLayout->setSelected(project.layoutTree);
    m_freeLayout->setSelected(!project.layoutTree);
    m_body->setCurrentWidget(hasMembers ? static_cast<QWidget *>(m_map) : m_empty);
    chooseToolbarWidth();
    placeOverlays();
}

void PeopleCanvasView::followState()
{
    const PeopleCanvasModel::Mode mode = m_model->mode();
    m_link->setSelected(mode == PeopleCanvasModel::Mode::Link);
    m_group->setSelected(mode == PeopleCanvasModel::Mode::Group);
    const QString hint = m_model->modeHint();
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    m_searchOpen->setVisible(!m_model->isSearching());
    m_searchField->setVisible(m_model->isSearching());
    // setText() moves the cursor to the end, so writing back text the field already has would
    // disturb someone typing in the middle of a word.
    if (m_searchText->text() != m_model->searchText())
        m_searchText->setText(m_model->searchText());
    followPanels();
    // Comes after the hint and the search control have changed, because both count towards the
    // toolbar's width.
    chooseToolbarWidth();
}

// Makes one modal match `shown`. Opening calls `make` once for the content; while the modal stays
// open further calls change nothing, so the content is not rebuilt on every state change. `make`
// is not called when `shown` is false, which lets callers dereference in it whatever `shown` has
// tested. `dismissed` has to reset the state behind `shown`, or the next sync would find it still
// set.
void PeopleCanvasView::syncModal(QPointer<GlassModal> &modal, bool shown, const std::function<QWidget *()> &make,
                                 std::function<void()> dismissed)
{
    if (!shown) {
        if (modal) {
            modal->close();
            modal->deleteLater();
            // Cleared at once rather than when the deferred deletion happens, so that the same
            // state turning true again in between builds a new modal.
            modal = nullptr;
        }
        return;
    }
    if (modal)
        return;
    modal = new GlassModal(m_motion, this);
    modal->setContent(make());
    // The modal is in no layout, so it is sized to the canvas by hand here and again in
    // placeOverlays on each resize.
    modal->setGeometry(rect());
    connect(modal, &GlassModal::dismissed, this, std::move(dismissed));
    modal->present();
}

void PeopleCanvasView::followPanels()
{
    // The handlers below hold this reference without a guard. That works because the destructor
    // deletes the modals, as children of the canvas, before the model goes.
    PeopleCanvasModel &model = *m_model;
    // From the bottom: the inspector, the settings, adding a member, the link form, the group
    // forms, the chat and the category form.
    const bool inspecting = model.inspectedPersonID() && model.people().person(*model.inspectedPersonID());
    // The id alone is not enough: the person must still be found too, as makeInspector
    // dereferences both. If the person has gone by the next sync, the inspector closes.
    syncModal(m_inspectorModal, inspecting, [this] { return makeInspector(); },
              [&model] { model.setInspectedPersonID(std::nullopt); });
    syncModal(m_settingsModal, model.showsProjectSettings(), [this] { return makeSettings(); },
              [&model] { model.setShowsProjectSettings(false); });
    syncModal(m_addMemberModal, model.showsAddMember(), [this] { return makeAddMember(); },
              [&model] { model.setShowsAddMember(false); });
    const bool linking = model.mode() == PeopleCanvasModel::Mode::Link && model.linkFromID() && model.linkToID();
    // The form needs both ends, so picking the first person opens nothing yet. Its own cancel
    // button goes to cancelLink, while dismissing the modal goes to closeLinkForm.
    syncModal(
        m_linkModal, linking,
        [&model] {
            return new LinkForm(
                model.personName(*model.linkFromID()), model.personName(*model.linkToID()),
                [&model](LinkKind kind, std::optional<QString> label) { model.createLink(kind, label.value_or(QString())); },
                [&model] { model.cancelLink(); });
        },
        [&model] { model.closeLinkForm(); });
    // Tied to the pending frame: cancelling the form and dismissing the modal both cancel that
    // frame.
    syncModal(
        m_groupModal, model.pendingFrame().has_value(),
        [&model] {
            return new GroupForm([&model](QString name, QString colorHex) { model.createClusterFromFrame(name, colorHex); },
                                 [&model] { model.cancelPendingFrame(); });
        },
        [&model] { model.cancelPendingFrame(); });
    syncModal(
        m_groupEditModal, model.editingCluster().has_value(),
        [&model] {
            return new GroupForm(
                *model.editingCluster(), [&model](QString name, QString colorHex) { model.saveEditedCluster(name, colorHex); },
                [&model] { model.deleteEditedCluster(); }, [&model] { model.cancelEditCluster(); });
        },
        [&model] { model.cancelEditCluster(); });
    syncModal(m_chatModal, model.showsChat(), [this] { return makeChat(); }, [&model] { model.setShowsChat(false); });
    // Runs right after the chat's own sync, so a chat just made is already in m_chat and one just
    // closed takes its review with it. It also comes before the category form, which keeps the
    // order of stacking given above.
    followChat();
    syncModal(
        m_categoryModal, model.editingTag().has_value(),
        [&model] { return new FamiliarityTagForm(model, *model.editingTag()); },
        [&model] { model.closeCategoryForm(); });
}

QWidget *PeopleCanvasView::makeInspector()
{
    PeopleCanvasModel &model = *m_model;
    // The close callback is handed to both the inspector's model and its view, so it holds a
    // guarded pointer and does nothing once the canvas model is gone.
    const QPointer<PeopleCanvasModel> canvas(m_model.get());
    const std::function<void()> close = [canvas] {
        if (canvas)
            canvas->setInspectedPersonID(std::nullopt);
    };
    auto *inspector = new PersonInspectorModel(model.people(), m_contacts, *model.people().person(*model.inspectedPersonID()),
                                               model.project(), {close, m_hooks.showError});
    auto *view = new PersonInspector(
        *inspector,
        {close,
         [this](const QString &contactID) {
             // Without a contacts service there is nothing to edit, and a second request is
             // ignored while an editor's modal still exists.
             if (!m_contacts || m_contactModal)
                 return;
             m_contactModal = new GlassModal(m_motion, this);
             // The callback guards the modal it was made for rather than reading m_contactModal,
             // which may by then hold a later one. No code here clears m_contactModal: it turns
             // null when the deferred deletion runs, and from then on another editor can open.
             const QPointer<GlassModal> modal = m_contactModal;
             const auto closeEditor = [modal] {
                 if (modal) {
                     modal->close();
                     modal->deleteLater();
                 }
             };
             m_contactModal->setContent(new ContactEditor(*m_contacts, contactID, {}, closeEditor));
             m_contactModal->setGeometry(rect());
             connect(m_contactModal, &GlassModal::dismissed, this, closeEditor);
             m_contactModal->present();
         },
         m_hooks.confirm});
    // The inspector's model is made without a parent, before its view. Handing it to the view
    // makes it live as long as the view that refers to it and go when the modal's content goes.
    inspector->setParent(view);
    return view;
}

QWidget *PeopleCanvasView::makeSettings()
{
    const QPointer<PeopleCanvasModel> canvas(m_model.get());
    // A copy, so that setting `close` for this panel leaves the services in m_hooks as they were
    // for the next one.
    ProjectSettingsModel::Services services = m_hooks.settings;
    services.close = [canvas] {
        if (canvas)
            canvas->setShowsProjectSettings(false);
    };
    auto *settings = new ProjectSettingsModel(m_model->people(), m_model->project(), std::move(services));
    auto *view = new ProjectSettingsPanel(*settings, m_hooks.askProjectDeletion);
    settings->setParent(view);
    return view;
}

QWidget *PeopleCanvasView::makeAddMember()
{
    const QPointer<PeopleCanvasModel> canvas(m_model.get());
    // Shared by the model and the panel, so either can end the form; both end up resetting the
    // same flag.
    const std::function<void()> close = [canvas] {
        if (canvas)
            canvas->setShowsAddMember(false);
    };
    auto *adding = new AddMemberModel(m_model->people(), m_contacts, m_model->project(), close);
    auto *view = new AddMemberPanel(*adding, m_contacts, close);
    adding->setParent(view);
    return view;
}

QWidget *PeopleCanvasView::makeChat()
{
    const QPointer<PeopleCanvasModel> canvas(m_model.get());
    auto *chat = new ProjectChatModel(m_model->people(), m_model->project(), m_hooks.chat);
    auto *view = new PeopleChatSheet(*chat, [canvas] {
        if (canvas)
            canvas->setShowsChat(false);
    });
    chat->setParent(view);
    // Remembered because the status review depends on this model's state, not the canvas model's.
    // Its stateChanged therefore leads to followChat directly, without passing through
    // followState.
    m_chat = chat;
    connect(chat, &ProjectChatModel::stateChanged, this, &PeopleCanvasView::followChat);
    return view;
}

void PeopleCanvasView::followChat()
{
    // A closed chat's model may live on until its deferred deletion, so showsChat() is asked
    // first. With no chat `reviewing` is false, and an open review closes.
    ProjectChatModel *chat = m_model->showsChat() ? m_chat.data() : nullptr;
    const bool reviewing = chat && chat->showsStatusPreview() && chat->selectedNote();
    const QPointer<ProjectChatModel> guarded(chat);
    syncModal(
        m_reviewModal, reviewing,
        [this, chat, guarded] {
            const auto close = [guarded] {
                if (guarded)
                    guarded->setShowsStatusPreview(false);
            };
            AIReviewModel::Services services{m_hooks.chat.loadNotes, m_hooks.chat.ai, m_hooks.showError,
                                             m_hooks.settings.clock};
            auto *review = new AIReviewModel(m_model->people(), chat->liveProject(),
                                             QList<NotesSearchEntry>{*chat->selectedNote()}, std::move(services), close);
            auto *view = new AIReviewSheet(*review, m_model->people());
            review->setParent(view);
            return view;
        },
        [guarded] {
            if (guarded)
                guarded->setShowsStatusPreview(false);
        });
}

// Decides between titled tools and symbols by comparing the width of the titled toolbar with the
// room beside the name. The buttons are measured as if titled, whatever they show now, so the
// choice does not depend on the previous one and cannot flip back and forth at a fixed width.
void PeopleCanvasView::chooseToolbarWidth()
{
    if (!m_toolbar)
        return;
    // The full toolbar when it fits beside the project's name, else symbols only.
    int full = 0;
    int shown = 0;
    for (QWidget *child : m_toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A hidden child takes neither width nor a gap in the layout, so it is left out of both
        // counts.
        if (child->isHidden())
            continue;
        ++shown;
        // The layout switch is a plain widget whose own hint would follow the titles' present
        // state, so its two segments are measured one by one, plus the 2 pixels between them.
        full += child == m_toolbar->findChild<QWidget *>(u"people.canvas.layout"_s)
                    ? m_treeLayout->widthFor(true) + m_freeLayout->widthFor(true) + 2
                : qobject_cast<CapsuleButton *>(child) ? static_cast<CapsuleButton *>(child)->widthFor(true)
                                                       : child->sizeHint().width();
    }
    // Five visible children have four gaps, 40 pixels; with none visible, qMax keeps the gaps from
    // becoming negative.
    full += qMax(0, shown - 1) * toolSpacing;
    // The name counts for at most 160 pixels, so a long one is elided instead of costing the tools
    // their titles. At a width of 1000 with a name of 200, the room is 745: a toolbar of 745 keeps
    // its titles, one of 746 loses them.
    const int room = width() - 16 - 16 - 9 - 10 - qMin(m_name->sizeHint().width(), 160) - 10 - 24 - 10;
    const bool compact = full > room;
    m_compact = compact;
    QList<CapsuleButton *> titled = m_tools;
    titled << m_treeLayout << m_freeLayout;
    for (CapsuleButton *tool : std::as_const(titled)) {
        tool->setShowsTitle(!compact);
        tool->updateGeometry();
    }
}

// Places what no layout manages. The hits keep 16 pixels from the right edge, so at a width of
// 1000 they start at x = 744. Raising goes from bottom to top: the hits first, then the modals in
// the listed order, which leaves the contact editor above the inspector that opened it.
void PeopleCanvasView::placeOverlays()
{
    m_results->move(width() - MapSearchResults::listWidth - 16, 62);
    m_results->raise();
    for (GlassModal *modal : {m_inspectorModal.data(), m_settingsModal.data(), m_addMemberModal.data(),
                              m_linkModal.data(), m_groupModal.data(), m_groupEditModal.data(), m_chatModal.data(),
                              m_reviewModal.data(), m_categoryModal.data(), m_contactModal.data()}) {
        if (modal) {
            modal->setGeometry(rect());
            modal->raise();
        }
    }
}

void PeopleCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseToolbarWidth();
    placeOverlays();
}

void PeopleCanvasView::keyPressEvent(QKeyEvent *event)
{
    // Accepted whatever the model makes of it, so Escape does not travel on to the parent widget.
    // Other keys get the default handling.
    if (event->key() == Qt::Key_Escape) {
        m_model->escape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PeopleCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // The glow keeps its full strength up to 40 pixels from the centre, 40/720 of the radius, and
    // then fades to nothing at 720. It is laid over the base colour, which must be filled first.
    QRadialGradient glow(rect().center(), 720, rect().center());
    glow.setColorAt(40.0 / 720, ShellColors::withOpacity(ShellColors::accent(palette()), 0.05));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), glow);
}

} // namespace talvor
