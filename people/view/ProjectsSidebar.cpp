/*
 * Shows the projects as a column: a header with the add button, the row for a new project, and a
 * scrolled list. Clicks and typing go to PeopleWorkspaceModel, and its signals bring the result
 * back. A change of the projects or of the selection rebuilds all rows, while other model changes
 * only run followState, which is cheap enough for each keystroke. Deletion is a coroutine that
 * waits for the question, asks it and then tells the model.
 */
#include "people/view/ProjectsSidebar.h"

#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/model/PeopleWorkspaceModel.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/TintedPanel.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// One project: its colour dot, its name and the number of its members.
class ProjectRow : public QAbstractButton {
public:
    // Copies what it paints and has no setters, so a changed name, colour, count or selection
    // shows only through the new rows that rebuildRows makes.
    ProjectRow(const PeopleProject &project, bool selected, QWidget *parent)
        : QAbstractButton(parent),
          m_name(project.name),
          m_color(colorFromHex(project.colorHex)),
          m_members(project.members.size()),
          m_selected(selected)
    {
        setObjectName(u"people.project."_s + project.id);
        setAccessibleName(project.name);
        // Tab reaches the row but a click does not focus it, so a click leaves the focus where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        // Repainted as the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
    }

    // A project without members yields an empty text, for which paintEvent draws nothing and
    // reserves no width.
    QString countText() const { return m_members > 0 ? QString::number(m_members) : QString(); }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {180, 30}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF back = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Selection wins over hover: the pointer does not change the back of a selected row.
        if (m_selected)
            painter.fillPath([&] {
                QPainterPath path;
                path.addRoundedRect(back, 7, 7);
                return path;
            }(), ShellColors::withOpacity(ShellColors::accent(palette()), 0.18));
        else if (underMouse())
            painter.fillPath([&] {
                QPainterPath path;
                path.addRoundedRect(back, 7, 7);
                return path;
            }(), ShellColors::primary(palette(), 0.05));
        painter.setPen(Qt::NoPen);
        // A colour that could not be parsed falls back to the accent, looked up at each paint so
        // that it follows the palette.
        painter.setBrush(m_color.value_or(ShellColors::accent(palette())));
        painter.drawEllipse(QRectF(10, height() / 2.0 - 4, 8, 8));
        QFont font = painter.font();
        font.setPixelSize(11);
        const QFontMetrics countMetrics(font);
        const QString count = countText();
        // Measured before the name is drawn, because the name gets the width that the count
        // leaves. The 4 is the gap between them.
        const int countWidth = count.isEmpty() ? 0 : countMetrics.horizontalAdvance(count) + 4;
        if (!count.isEmpty()) {
            painter.setFont(font);
            painter.setPen(ShellColors::secondaryText(palette()));
            painter.drawText(QRect(0, 0, width() - 10, height()), Qt::AlignRight | Qt::AlignVCenter, count);
        }
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        // The name starts at 26 and the count ends 10 before the right edge. In a row 180 wide
        // with a count 8 wide this leaves 180 - 26 - 10 - 12 = 132, and 144 without a count.
        const int nameWidth = width() - 26 - 10 - countWidth;
        painter.drawText(QRect(26, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(m_name, Qt::ElideRight, nameWidth));
        if (hasFocus())
            FocusRing::paint(painter, *this, back, 7);
    }

private:
    QString m_name;
    std::optional<QColor> m_color;
    qsizetype m_members;
    bool m_selected;
};

// The new-project row's field: Escape cancels.
class NameField : public QLineEdit {
public:
    // `cancel` is called without a check, so it must not be empty.
    NameField(std::function<void()> cancel, QWidget *parent) : QLineEdit(parent), m_cancel(std::move(cancel)) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepted and not handed on, so Escape only cancels the new project and does not also
        // reach a parent widget.
        if (event->key() == Qt::Key_Escape) {
            m_cancel();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_cancel;
};

} // namespace

// Keeps a reference to the model. The widgets are made before the first rebuildRows, since that
// call and the followState it ends with use the list, the empty text, the name field and the
// commit button.
ProjectsSidebar::ProjectsSidebar(PeopleWorkspaceModel &model, AskDeletion ask, QWidget *parent)
    : QWidget(parent), m_model(model), m_ask(std::move(ask))
{
    setObjectName(u"people.projects"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    header->addWidget(new ShellLabel(localized(u"Проекты", u"Projects"), 12, QFont::DemiBold, ShellLabel::secondary, this));
    header->addStretch(1);
    auto *add = new QToolButton(this);
    add->setObjectName(u"people.projects.new"_s);
    add->setAutoRaise(true);
    add->setIcon(SymbolIcon::icon(u"plus.circle"_s, palette().color(QPalette::WindowText)));
    add->setIconSize(QSize(14, 14));
    add->setToolTip(localized(u"Новый проект", u"New project"));
    add->setAccessibleName(add->toolTip());
    connect(add, &QToolButton::clicked, this, [this] { m_model.openNewProject(); });
    header->addWidget(add);
    column->addLayout(header);

    m_newRow = makeNewProjectRow();
    column->addWidget(m_newRow);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_list = new QVBoxLayout(content);
    // The bottom margin lets the last row be scrolled 70 clear of the lower edge.
    m_list->setContentsMargins(0, 0, 0, 70);
    m_list->setSpacing(2);
    m_empty = new ShellLabel(localized(u"Проектов пока нет", u"No projects yet"), 12, QFont::Normal, ShellLabel::secondary,
                             content);
    m_empty->setObjectName(u"people.projects.empty"_s);
    m_empty->setAlignment(Qt::AlignHCenter);
    // The empty text holds index 0 of the list and the stretch stays behind the rows; rebuildRows
    // counts on this when it inserts from index 1.
    m_list->addWidget(m_empty);
    m_list->addStretch(1);
    scroll->setWidget(content);
    // Repeated because QScrollArea::setWidget turns the background fill on again.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(&model, &PeopleWorkspaceModel::changed, this, &ProjectsSidebar::followState);
    connect(&model.people(), &PeopleViewModel::projectsChanged, this, &ProjectsSidebar::rebuildRows);
    connect(&model.people(), &PeopleViewModel::selectedProjectIDChanged, this, &ProjectsSidebar::rebuildRows);
    rebuildRows();
    // A row already open when the sidebar is built is not focused.
    m_wasCreating = model.creatingProject();
    followState();
}

// Also sets m_name and m_commit, which followState needs. The row is built once and afterwards
// only shown or hidden.
QWidget *ProjectsSidebar::makeNewProjectRow()
{
    auto *card = new TintedPanel(0.06, TintedPanel::Outline::Tinted, this);
    card->setObjectName(u"people.projects.newRow"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(4);
    m_name = new NameField([this] { m_model.cancelNewProject(); }, card);
    m_name->setObjectName(u"people.projects.name"_s);
    m_name->setPlaceholderText(localized(u"Название проекта", u"Project name"));
    m_name->setFrame(false);
    m_commit = new QToolButton(card);
    m_commit->setObjectName(u"people.projects.commit"_s);
    m_commit->setAutoRaise(true);
    m_commit->setIcon(SymbolIcon::icon(u"checkmark.circle.fill"_s, ShellColors::accent(palette())));
    m_commit->setAccessibleName(localized(u"Создать проект", u"Create project"));
    auto *cancel = new QToolButton(card);
    cancel->setObjectName(u"people.projects.cancel"_s);
    cancel->setAutoRaise(true);
    cancel->setIcon(SymbolIcon::icon(u"xmark.circle.fill"_s, ShellColors::secondaryText(palette())));
    cancel->setAccessibleName(localized(u"Отмена", u"Cancel"));
    row->addWidget(m_name, 1);
    row->addWidget(m_commit);
    row->addWidget(cancel);
    // Only the user's edits arrive here, so the setText in followState does not loop back into the
    // model.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setNewProjectName(text); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_model.commitNewProject(); });
    connect(m_commit, &QToolButton::clicked, this, [this] { m_model.commitNewProject(); });
    connect(cancel, &QToolButton::clicked, this, [this] { m_model.cancelNewProject(); });
    return card;
}

// Brings the new-project row and the empty text in line with the model. It can run at any time and
// repeatedly; m_wasCreating is its only memory.
void ProjectsSidebar::followState()
{
    const bool creating = m_model.creatingProject();
    m_newRow->setVisible(creating);
    // Skipped while both agree, as they do during typing, because setText would move the cursor to
    // the end.
    if (m_name->text() != m_model.newProjectName())
        m_name->setText(m_model.newProjectName());
    m_commit->setEnabled(m_model.canCommitNewProject());
    m_empty->setVisible(m_model.people().projects().isEmpty() && !creating);
    // Only the step from closed to open asks for focus, so later changes do not pull it back to
    // the field. The zero timer waits until the current event, such as the click on the add
    // button, is done, and lapses if the field is deleted first.
    if (creating && !m_wasCreating)
        QTimer::singleShot(0, m_name, [field = m_name] { field->setFocus(Qt::OtherFocusReason); });
    m_wasCreating = creating;
}

void ProjectsSidebar::rebuildRows()
{
    for (QWidget *row : std::as_const(m_rows)) {
        // A rebuild can start from a click on one of these rows, which selects a project, so the
        // row must outlive its own handler and is not deleted directly. Hiding it keeps old and
        // new rows from showing together until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const PeopleViewModel &people = m_model.people();
    // Index 0 is the empty text. Three projects take 1, 2 and 3, ahead of the hidden old rows that
    // are still in the layout.
    qsizetype at = 1;
    for (const PeopleProject &project : people.projects()) {
        auto *row = new ProjectRow(project, people.selectedProjectID() == project.id, m_empty->parentWidget());
        // The handlers run long after the loop, so they keep a copy of the id and not the
        // reference to the project.
        const QString id = project.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_model.selectProject(id); });
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // Here `at` is the click's point in the row's coordinates and hides the insertion index of
        // the same name.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](QPoint at) {
            QMenu menu(this);
            QAction *remove = menu.addAction(SymbolIcon::icon(u"trash"_s, ShellColors::red),
                                             localized(u"Удалить проект", u"Delete project"));
            // exec gives null when the menu is dismissed, which is not `remove`, so nothing is
            // asked.
            if (menu.exec(row->mapToGlobal(at)) == remove)
                askToDelete(id);
        });
        m_list->insertWidget(at++, row);
        m_rows.append(row);
    }
    followState();
}

// Returns as soon as the coroutine first waits; the question and the deletion follow later from
// the event loop.
void ProjectsSidebar::askToDelete(const QString &projectID)
{
    // The question names what the list holds, which takes a read of the store.
    QPointer<ProjectsSidebar> self(this);
    // The lambda captures nothing and takes parameters instead: a coroutine copies its parameters
    // into its frame, while captures would die with the temporary lambda at the end of this
    // statement.
    std::ignore = [](QPointer<ProjectsSidebar> self, QString projectID) -> QCoro::Task<> {
        QCoro::Task<ProjectDeletionQuestion> asking = self->m_model.deletionQuestion(projectID);
        const ProjectDeletionQuestion question = co_await asking;
        // The sidebar may have been destroyed during the wait. Without a function to ask with,
        // nothing is deleted.
        if (!self || !self->m_ask)
            co_return;
        const int answer = self->m_ask(question);
        // Checked again, as the question may run an event loop in which the sidebar goes away. A
        // negative answer keeps the project. Answer 1 takes the list along only if the question
        // has deleteWithList; otherwise just the project is deleted.
        if (self && answer >= 0)
            self->m_model.deleteProject(projectID, answer == 1 && question.deleteWithList);
    }(self, projectID);
}

} // namespace talvor
