/*
 * Puts together a screen from a fixed sidebar, a stacked detail area and two capsules that float
 * above them outside any layout. Clicks in the sidebar go to PeopleWorkspaceModel, and its changed
 * signal comes back through followMode, which picks the sidebar page and hands over to
 * followProject or followContact for the detail page. The map and the contact editor are made on
 * demand and tagged with the id they were built for, so a later pass can tell whether to keep or
 * replace them. The capsules are placed by hand in placeOverlays.
 */
#include "people/view/PeopleWorkspace.h"

#include "contacts/ContactsService.h"
#include "contacts/view/ContactEditor.h"
#include "contacts/view/ContactsSidebar.h"
#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/view/FloatingCapsule.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/ProjectsSidebar.h"
#include "people/model/PeopleWorkspaceModel.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/chrome/EmptyState.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/SegmentButton.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/ToolBarButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Space between the toolbar's bottom edge, its shadow margin left out, and the bottom of the
// workspace.
constexpr int toolbarBottomGap = 28;
// Space above the banner, also measured without the shadow margin, which placeOverlays therefore
// subtracts.
constexpr int bannerTopGap = 14;

} // namespace

// The model is built before the body runs because the sidebar made there takes a reference to it.
// The canvas hooks sit behind a pointer since the header only forward-declares their type, and
// they are kept because followProject passes them to each new map.
PeopleWorkspace::PeopleWorkspace(PeopleViewModel &people, ContactsService &contacts, Motion &motion,
                                 PeopleWorkspaceServices services, PeopleCanvasHooks canvasHooks,
                                 PeopleWorkspaceHooks hooks, QWidget *parent)
    : QWidget(parent),
      m_people(people),
      m_contacts(contacts),
      m_motion(motion),
      m_canvasHooks(std::make_unique<PeopleCanvasHooks>(std::move(canvasHooks))),
      m_hooks(std::move(hooks)),
      m_model(std::make_unique<PeopleWorkspaceModel>(people, std::move(services)))
{
    setObjectName(u"people.workspace"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidebar());
    row->addWidget(new Divider(Qt::Vertical, 0.12, this));

    m_detail = new QStackedWidget(this);
    m_detail->setObjectName(u"people.detail"_s);
    m_noProject = new EmptyState(u"person.2.circle"_s,
                                 localized(u"Карта людей вокруг проекта", u"A map of people around a project"),
                                 localized(u"Создайте проект и добавьте участников из Контактов.",
                                           u"Create a project and add members from Contacts."),
                                 m_detail);
    m_noProject->setObjectName(u"people.noProject"_s);
    // The empty state leaves its background to paintEvent, which fills the whole workspace with
    // the base colour.
    m_noProject->setPaintsBackground(false);
    QPushButton *create = m_noProject->addButton(localized(u"Проект", u"Project"), true);
    create->setObjectName(u"people.noProject.create"_s);
    create->setIcon(SymbolIcon::icon(u"plus"_s, Qt::white));
    connect(create, &QPushButton::clicked, this, [this] { m_model->openNewProject(); });
    m_noContact = new EmptyState(
        u"person.crop.circle"_s, localized(u"Выберите контакт", u"Select a contact"),
        localized(u"Слева — поиск, группы и список контактов. Правки сохраняются в ваши контакты.",
                  u"Search, groups and your contacts are on the left. Edits save to your contacts."),
        m_detail);
    m_noContact->setObjectName(u"people.noContact"_s);
    m_noContact->setPaintsBackground(false);
    m_detail->addWidget(m_noProject);
    m_detail->addWidget(m_noContact);
    row->addWidget(m_detail, 1);

    // Both capsules must exist before the first followMode: followProject and followContact reach
    // the banner, and a visible banner leads to placeOverlays, which moves the toolbar too.
    m_banner = makeBanner();
    m_toolbar = makeToolbar();

    connect(m_model.get(), &PeopleWorkspaceModel::changed, this, [this] {
        followMode();
        refreshBanner();
    });
    // These two signals do not pass through the workspace model, so followProject checks the mode
    // itself: a project change while contacts are showing must not bring the map to the front.
    connect(&people, &PeopleViewModel::projectsChanged, this, &PeopleWorkspace::followProject);
    connect(&people, &PeopleViewModel::selectedProjectIDChanged, this, &PeopleWorkspace::followProject);
    // The connections above only report later changes, so the starting pages are chosen by a
    // direct call.
    followMode();
}

// Members, the model and the canvas hooks among them, are destroyed before the QWidget base
// deletes its children, so the children are deleted here while those members still exist. Only
// direct children are listed: deeper widgets go with their parents and would otherwise be deleted
// twice.
PeopleWorkspace::~PeopleWorkspace()
{
    // The children read the models while they go.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QWidget *PeopleWorkspace::makeSidebar()
{
    auto *column = new QWidget(this);
    column->setObjectName(u"people.sidebar"_s);
    column->setFixedWidth(sidebarWidth);
    // The sidebar fills itself with the window colour, as the workspace behind it is painted in
    // the base colour.
    column->setAutoFillBackground(true);
    column->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 54, 0, 0);
    layout->setSpacing(8);

    auto *segments = new QHBoxLayout;
    segments->setContentsMargins(12, 0, 12, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other;
    // followMode relies on that.
    auto *group = new QButtonGroup(column);
    const auto addSegment = [&](const QString &title, const QString &name) {
        auto *segment = new SegmentButton(title, column);
        segment->setObjectName(name);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(segment);
        segments->addWidget(segment);
        return segment;
    };
    m_projectsMode = addSegment(localized(u"Проекты", u"Projects"), u"people.mode.projects"_s);
    m_contactsMode = addSegment(localized(u"Контакты", u"Contacts"), u"people.mode.contacts"_s);
    // A click only tells the model. The page and the checked segment follow when its changed
    // signal reaches followMode.
    connect(m_projectsMode, &QToolButton::clicked, this,
            [this] { m_model->setSidebarMode(PeopleWorkspaceModel::SidebarMode::Projects); });
    connect(m_contactsMode, &QToolButton::clicked, this,
            [this] { m_model->setSidebarMode(PeopleWorkspaceModel::SidebarMode::Contacts); });
    layout->addLayout(segments);

    m_sidebarPages = new QStackedWidget(column);
    // The callback asks how to delete a project and answers with a number: 0 for the project
    // alone, 1 for the project with its list, -1 for no deletion. The box is modal, so the caller
    // waits until it closes. Without a deleteWithList text the second choice is not offered and 1
    // cannot be returned.
    m_projects = new ProjectsSidebar(
        *m_model,
        [this](const ProjectDeletionQuestion &question) {
            QMessageBox box(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton, this);
            // Keeps markup characters in the question from being read as rich text.
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(question.listNote);
            QPushButton *project = box.addButton(question.deleteProject, QMessageBox::DestructiveRole);
            QPushButton *withList =
                question.deleteWithList ? box.addButton(*question.deleteWithList, QMessageBox::DestructiveRole) : nullptr;
            QPushButton *cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
            // Return takes the project-only deletion and Escape the cancel button.
            box.setDefaultButton(project);
            box.setEscapeButton(cancel);
            box.exec();
            if (box.clickedButton() == project)
                return 0;
            // Both withList and clickedButton() may be null. Without the first test, a box closed
            // with no button clicked would compare equal to a choice that was not offered, and
            // would answer 1.
            if (withList && box.clickedButton() == withList)
                return 1;
            return -1;
        },
        m_sidebarPages);
    m_contactsSidebar = new ContactsSidebar(m_contacts, m_sidebarPages);
    // The contact list keeps its selection in its own model. It is copied to the workspace model,
    // a cleared selection included, because followContact reads it from there.
    connect(&m_contactsSidebar->model(), &ContactsSidebarModel::selectedContactIDChanged, this,
            [this] { m_model->setSelectedContactID(m_contactsSidebar->model().selectedContactID()); });
    m_sidebarPages->addWidget(m_projects);
    m_sidebarPages->addWidget(m_contactsSidebar);
    layout->addWidget(m_sidebarPages, 1);
    return column;
}

// The toolbar is a child of the workspace but not in its layout, so its size is set here and its
// position comes from placeOverlays.
QWidget *PeopleWorkspace::makeToolbar()
{
    auto *toolbar = new FloatingCapsule(this);
    toolbar->setObjectName(u"people.toolbar"_s);
    auto *row = new QHBoxLayout(toolbar);
    constexpr int margin = GlassSurface::capsuleShadowMargin;
    // The capsule's widget is larger than its visible shape by the shadow margin on each side, so
    // the margin is added to the real padding of 8 and 4 pixels.
    row->setContentsMargins(margin + 8, margin + 4, margin + 8, margin + 4);
    row->setSpacing(2);
    const auto addButton = [&](const QString &symbol, const QString &tip, const QString &name, auto action) {
        auto *button = new ToolBarButton(symbol, toolbar);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        connect(button, &ToolBarButton::clicked, this, action);
        row->addWidget(button);
    };
    const auto addDivider = [&] {
        auto *divider = new Divider(Qt::Vertical, 0.12, toolbar);
        divider->setFixedHeight(18);
        row->addWidget(divider, 0, Qt::AlignVCenter);
    };
    // Returns a click handler for one workspace. The handler holds its own copy of the value, as
    // it runs long after this function has returned, and does nothing when the window set no hook.
    const auto show = [this](Workspace workspace) {
        return [this, workspace] {
            if (m_hooks.showWorkspace)
                m_hooks.showWorkspace(workspace);
        };
    };
    addButton(u"calendar"_s, localized(u"К календарю", u"Back to calendar"), u"people.toolbar.calendar"_s,
              show(Workspace::Calendar));
    addButton(u"note.text"_s, localized(u"К заметкам", u"Back to notes"), u"people.toolbar.notes"_s,
              show(Workspace::Notes));
    addButton(u"rectangle.split.3x1"_s, localized(u"Доска", u"Board"), u"people.toolbar.board"_s, show(Workspace::Board));
    addDivider();
    addButton(u"plus.circle"_s, localized(u"Новый проект", u"New project"), u"people.toolbar.newProject"_s,
              [this] { m_model->openNewProject(); });
    addDivider();
    addButton(u"gearshape"_s, localized(u"Настройки", u"Settings"), u"people.toolbar.settings"_s, [this] {
        if (m_hooks.openSettings)
            m_hooks.openSettings();
    });
    // With no layout around the toolbar, nothing else gives it its full size, and placeOverlays
    // needs its width and height.
    toolbar->adjustSize();
    return toolbar;
}

QWidget *PeopleWorkspace::makeBanner()
{
    auto *banner = new FloatingCapsule(this);
    banner->setObjectName(u"people.banner"_s);
    auto *row = new QHBoxLayout(banner);
    constexpr int margin = GlassSurface::capsuleShadowMargin;
    row->setContentsMargins(margin + 14, margin + 4, margin + 10, margin + 4);
    row->setSpacing(8);
    m_bannerIcon = new QToolButton(banner);
    // A disabled button serves as a plain icon holder: it takes neither clicks nor focus.
    m_bannerIcon->setEnabled(false);
    m_bannerIcon->setAutoRaise(true);
    m_bannerIcon->setIconSize(QSize(13, 13));
    m_bannerIcon->setFocusPolicy(Qt::NoFocus);
    m_bannerText = new ShellLabel(QString(), 12, QFont::Normal, ShellLabel::secondary, banner);
    m_bannerText->setObjectName(u"people.banner.text"_s);
    m_bannerCreate = new QToolButton(banner);
    m_bannerCreate->setObjectName(u"people.banner.create"_s);
    m_bannerCreate->setAutoRaise(true);
    m_bannerCreate->setText(localized(u"Создать список", u"Create list"));
    QFont bold = m_bannerCreate->font();
    bold.setPixelSize(12);
    bold.setWeight(QFont::DemiBold);
    m_bannerCreate->setFont(bold);
    auto *close = new QToolButton(banner);
    close->setObjectName(u"people.banner.dismiss"_s);
    close->setAutoRaise(true);
    close->setIcon(SymbolIcon::icon(u"xmark"_s, ShellColors::secondaryText(palette())));
    close->setIconSize(QSize(10, 10));
    close->setToolTip(localized(u"Скрыть", u"Dismiss"));
    close->setAccessibleName(close->toolTip());
    row->addWidget(m_bannerIcon);
    row->addWidget(m_bannerText);
    row->addWidget(m_bannerCreate);
    row->addWidget(close);
    connect(m_bannerCreate, &QToolButton::clicked, this, [this] {
        // The banner is one widget shared by all projects, so the project is looked up at the
        // moment of the click, and there may be none.
        if (const PeopleProject *project = m_model->selectedProject())
            m_model->createList(project->id);
    });
    connect(close, &QToolButton::clicked, this, [this] {
        if (const PeopleProject *project = m_model->selectedProject())
            m_model->dismissBanner(project->id);
    });
    // Hidden explicitly, so that showing the workspace does not show the banner too; refreshBanner
    // decides that.
    banner->hide();
    return banner;
}

// The contact sidebar has a selection of its own, which must be cleared as well, or the list would
// still mark a contact after the workspace model was reset.
void PeopleWorkspace::reset()
{
    m_model->reset();
    m_contactsSidebar->model().setSelectedContactID(std::nullopt);
}

void PeopleWorkspace::followMode()
{
    const bool projects = m_model->sidebarMode() == PeopleWorkspaceModel::SidebarMode::Projects;
    // The checked button of an exclusive group cannot be unchecked directly. On a move to contacts
    // the first call has no effect, and the second checks its segment and so unchecks the other.
    m_projectsMode->setChecked(projects);
    m_contactsMode->setChecked(!projects);
    // The two pages have unrelated pointer types, so one is cast to the common base for the
    // conditional to compile.
    m_sidebarPages->setCurrentWidget(projects ? static_cast<QWidget *>(m_projects) : m_contactsSidebar);
    if (projects)
        followProject();
    else
        followContact();
}

// Chooses between the empty state, a new map and the present one. If the map is tagged "a" and "a"
// is still selected, the same widget is shown again; if "b" is selected, a new one is built.
void PeopleWorkspace::followProject()
{
    if (m_model->sidebarMode() != PeopleWorkspaceModel::SidebarMode::Projects)
        return;
    const PeopleProject *project = m_model->selectedProject();
    if (!project) {
        if (m_canvas)
            m_canvas->deleteLater();
        // Cleared at once, since a QPointer turns null only when the deferred deletion happens;
        // until then canvas() and placeOverlays would still see the old map.
        m_canvas = nullptr;
        m_detail->setCurrentWidget(m_noProject);
    } else if (!m_canvas || m_canvas->property("projectID").toString() != project->id) {
        // Another project starts the map afresh; changes of the same project keep its state.
        if (m_canvas)
            m_canvas->deleteLater();
        // A replaced map stays in the stack until the event loop deletes it, so the new one is
        // added and made current straight away.
        m_canvas = new PeopleCanvasView(m_people, *project, &m_contacts, m_motion, *m_canvasHooks, m_detail);
        m_canvas->setProperty("projectID", project->id);
        m_detail->addWidget(m_canvas);
        m_detail->setCurrentWidget(m_canvas);
    } else {
        m_detail->setCurrentWidget(m_canvas);
    }
    refreshBanner();
}

// The map is left alive behind the contact pages, so going back to the same project finds it as it
// was.
void PeopleWorkspace::followContact()
{
    m_banner->hide();
    const std::optional<QString> &contactID = m_model->selectedContactID();
    // The editor is dropped when the selection is cleared or moves to another contact. For the
    // same contact it is kept, so unrelated model changes do not rebuild it.
    if (m_editor && (!contactID || m_editor->property("contactID").toString() != *contactID)) {
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!contactID) {
        m_detail->setCurrentWidget(m_noContact);
        return;
    }
    if (!m_editor) {
        m_editor = new ContactEditor(m_contacts, *contactID, {}, {}, m_detail);
        m_editor->setProperty("contactID", *contactID);
        m_detail->addWidget(m_editor);
    }
    m_detail->setCurrentWidget(m_editor);
}

void PeopleWorkspace::refreshBanner()
{
    const PeopleProject *project = m_model->selectedProject();
    // Contacts mode and a missing project both give no state, which hides the banner without
    // asking the model.
    const std::optional<ProjectListState> state =
        project && m_model->sidebarMode() == PeopleWorkspaceModel::SidebarMode::Projects
            ? m_model->listBanner(project->id)
            : std::nullopt;
    m_banner->setVisible(state.has_value());
    if (!state)
        return;
    // None gets the neutral checklist icon and no warning colour; the remaining states are shown
    // as warnings.
    const bool warning = *state != ProjectListState::None;
    m_bannerIcon->setIcon(SymbolIcon::icon(warning ? u"exclamationmark.triangle"_s : u"checklist"_s,
                                           warning ? ShellColors::orange : ShellColors::secondaryText(palette())));
    m_bannerText->setText(PeopleWorkspaceModel::bannerText(*state));
    m_bannerCreate->setVisible(PeopleWorkspaceModel::bannerOffersCreation(*state));
    // Text and button visibility change the banner's width, and placeOverlays centres by width, so
    // the size must be settled first.
    m_banner->adjustSize();
    placeOverlays();
}

void PeopleWorkspace::placeOverlays()
{
    const QRect detail = m_detail->geometry();
    constexpr int margin = GlassSurface::capsuleShadowMargin;
    // Over the map, under the map's header and tabs, which it would otherwise hide.
    const int top = detail.top() + (m_canvas ? m_canvas->mapTop() : 0);
    // The banner is centred on the detail area, not on the workspace: with the area's centre at x
    // 700 and a banner 300 wide, it starts at 550.
    m_banner->move(detail.center().x() - m_banner->width() / 2, top + bannerTopGap - margin);
    m_banner->raise();
    // The toolbar is centred on the whole workspace, sidebar included. At height 700 and toolbar
    // height 60 the widget ends at 672 plus the shadow margin, so the capsule itself ends at 672,
    // 28 above the bottom.
    m_toolbar->move(width() / 2 - m_toolbar->width() / 2, height() - toolbarBottomGap - m_toolbar->height() + margin);
    m_toolbar->raise();
}

// The old state is cleared before the appeared hook runs, so whatever the hook loads meets a fresh
// model. The pages are then chosen directly, without counting on a signal from the reset.
void PeopleWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reset();
    if (m_hooks.appeared)
        m_hooks.appeared();
    followMode();
    placeOverlays();
}

// The layout has already given the detail area its new geometry here, and the capsules, being
// outside it, must be moved by hand.
void PeopleWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void PeopleWorkspace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

} // namespace talvor
