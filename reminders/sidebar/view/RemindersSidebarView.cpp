/*
 * Lays out the reminders column once, in the constructor, and afterwards refreshes parts of it
 * when the model signals a change. The model holds the state; the widgets send clicks to it and
 * redraw from what it then reports, so a slot reads the model again instead of taking values from
 * the signal. Section views are kept by key in a hash and reused across rebuilds. Calls into
 * sections can save an open editor and so come back here in the middle of a loop, which is why
 * rebuilds are queued and the loops run over guarded copies.
 */
#include "reminders/sidebar/view/RemindersSidebarView.h"

#include "core/LocalizedText.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "reminders/sidebar/view/AutoPlaceSheet.h"
#include "reminders/sidebar/view/SidebarChipRow.h"
#include "toolkit/DataLabel.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassModal.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "toolkit/WindowDragArea.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvor {
namespace {

// The list's scroll bar keeps its room while there is nothing to scroll and is drawn only when
// there is: the rows are as wide either way, so their heights never decide whether the bar
// takes room from them.
class RoomKeepingScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // QScrollArea sets the range to the content's height minus the viewport's: 900 over 600
        // gives 0 to 300 and the bar is painted, while 500 over 600 gives 0 to 0 and the reserved
        // strip stays blank.
        if (maximum() > minimum())
            QScrollBar::paintEvent(event);
    }
};

} // namespace

// The model's services are taken from m_collaborators, not from the parameter, which has been
// moved from by then. This relies on m_collaborators being declared before m_model in the class,
// since members are initialized in order of declaration.
RemindersSidebarView::RemindersSidebarView(Collaborators collaborators, QWidget *parent)
    : QWidget(parent), m_collaborators(std::move(collaborators)),
      m_model(std::make_unique<RemindersSidebarModel>(RemindersSidebarModel::Services{
          m_collaborators.reminders, m_collaborators.calendar, m_collaborators.listIcons, m_collaborators.links,
          m_collaborators.host, &m_collaborators.toasts}))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(44);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 12, 0);
    headerLine->setSpacing(0);
    // The drag area takes all the stretch, which pushes the hide button to the right end of the
    // header.
    headerLine->addWidget(new WindowDragArea(header), 1);
    auto *hide = new SymbolButton(QStringLiteral("sidebar.leading"), 14, header);
    hide->setObjectName(QStringLiteral("sidebar.hide"));
    hide->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    hide->setToolTip(localized(u"Скрыть панель напоминаний", u"Hide reminders sidebar"));
    hide->setAccessibleName(hide->toolTip());
    // The callback is optional, and calling an empty std::function would throw.
    connect(hide, &QAbstractButton::clicked, this, [this] {
        if (m_collaborators.onClose)
            m_collaborators.onClose();
    });
    headerLine->addWidget(hide);
    column->addWidget(header);

    m_chips = new SidebarChipRow(*m_model, this);
    column->addWidget(m_chips);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("sidebar.draftBanner"));
    // Makes Qt fill the banner with its palette's Window colour, the role that showBanner tints.
    m_banner->setAutoFillBackground(true);
    m_bannerLayout = new QVBoxLayout(m_banner);
    m_bannerLayout->setContentsMargins(14, 8, 14, 8);
    m_bannerLayout->setSpacing(6);
    column->addWidget(m_banner);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area deletes its former bar here, so the replacement has to come before the
    // connection to verticalScrollBar() below.
    m_scroll->setVerticalScrollBar(new RoomKeepingScrollBar(Qt::Vertical, m_scroll));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("sidebar.content"));
    m_content->setAutoFillBackground(false);
    m_content->installEventFilter(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(18);
    m_empty = new ShellLabel(localized(u"Пусто", u"Empty"), 13, QFont::Normal, ShellLabel::secondary, m_content);
    m_empty->setObjectName(QStringLiteral("sidebar.empty"));
    m_empty->setAlignment(Qt::AlignHCenter);
    m_empty->setContentsMargins(0, 20, 0, 0);
    // The label and the stretch stay last in the column: showSections inserts the sections from
    // index 0, ahead of both. The stretch keeps a short list at the top.
    m_column->addWidget(m_empty);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling moves the content as a whole, so a section keeps its place within its parent and
    // gets no move event, although its place in the window has changed. The frames therefore have
    // to be reported from here.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        showVisibleRows();
        reportFrames();
    });

    connect(m_model.get(), &RemindersSidebarModel::sectionsChanged, this, &RemindersSidebarView::showSections);
    connect(m_model.get(), &RemindersSidebarModel::expansionChanged, this, &RemindersSidebarView::showExpansion);
    connect(m_model.get(), &RemindersSidebarModel::selectionChanged, this, &RemindersSidebarView::showSelection);
    connect(m_model.get(), &RemindersSidebarModel::focusChanged, this, &RemindersSidebarView::showFocus);
    connect(m_model.get(), &RemindersSidebarModel::draftBannerChanged, this, &RemindersSidebarView::showBanner);
    connect(m_model.get(), &RemindersSidebarModel::autoPlaceChanged, this, &RemindersSidebarView::showProposals);
    // The signals tell only of later changes, so what the model already holds is shown by hand
    // once.
    showSections();
    showBanner();
}

RemindersSidebarView::~RemindersSidebarView()
{
    // The rows go first: an open editor saves through the model, whose changes are not shown
    // any more.
    m_model->disconnect(this);
    // The sections can't be left to the QWidget destructor, which deletes children after m_model
    // is gone. The hash is emptied before the deletions, so a scroll signal raised by them finds
    // no half-destroyed view to call.
    const QList<ReminderSectionView *> sections = m_sections.values();
    m_sections.clear();
    qDeleteAll(sections);
    // The sheet is created over the overlay or the window, not under this view, so it is ended
    // here explicitly. Deleting a cleared QPointer does nothing.
    delete m_sheet;
}

// The hash has no order of its own, so the model's order is used. A key whose view hasn't been
// made yet yields a null pointer, which is possible while a rebuild is under way.
QList<ReminderSectionView *> RemindersSidebarView::sections() const
{
    QList<ReminderSectionView *> ordered;
    for (const SidebarSection &section : m_model->sections())
        ordered.append(m_sections.value(section.key));
    return ordered;
}

// Matches the views to the model's sections by key, so keys must be unique within the list. With
// views A, B, C and the model now at C, A, D, the views C and A are reused, D is created and B is
// deleted.
void RemindersSidebarView::showSections()
{
    // Removing a section ends its rows, and an open editor's save may change the sections
    // again: that change is shown after this one.
    if (m_showingSections) {
        m_sectionsChangedMeanwhile = true;
        return;
    }
    m_showingSections = true;
    do {
        m_sectionsChangedMeanwhile = false;
        // A local list, so the loop's references stay valid if the model changes its own list
        // meanwhile.
        const QList<SidebarSection> sections = m_model->sections();
        QHash<QString, ReminderSectionView *> kept;
        const ReminderSectionView::Context context{
            {*m_model, m_collaborators.rowFrames, m_collaborators.windowID}, m_collaborators.listHeaderFrames};
        int position = 0;
        for (const SidebarSection &section : sections) {
            // Taking a view out of the old hash marks it as reused; what remains there after the
            // loop has no section any more.
            ReminderSectionView *view = m_sections.take(section.key);
            if (view)
                view->setSection(section);
            else
                view = new ReminderSectionView(context, section, m_content);
            view->setExpanded(m_model->isExpanded(section.key));
            // Inserting a widget the layout already holds moves it. From A, B, C, placing C at 0
            // gives C, A, B, A at 1 changes nothing, and a new D at 2 gives C, A, D, B, with the
            // obsolete B behind the kept ones.
            m_column->insertWidget(position++, view);
            kept.insert(section.key, view);
        }
        const QList<ReminderSectionView *> gone = m_sections.values();
        // The new hash is in place before the old views are deleted, so a slot that runs during
        // the deletion reaches only views that stay.
        m_sections = std::move(kept);
        qDeleteAll(gone);
        m_empty->setVisible(sections.isEmpty());
    } while (m_sectionsChangedMeanwhile);
    // Lowered before showSelection, which can close an editor and change the sections again. With
    // the flag still up, that change would only be noted, with no loop left to show it.
    m_showingSections = false;
    showSelection();
    reportFrames();
}

QList<QPointer<ReminderSectionView>> RemindersSidebarView::sectionViews() const
{
    // Guarded: closing an editor saves, and the save may rebuild the sections meanwhile.
    QList<QPointer<ReminderSectionView>> views;
    // The order is the hash's, not that on screen. The copy also lets m_sections be replaced while
    // a caller is still looping.
    for (ReminderSectionView *view : std::as_const(m_sections))
        views.append(view);
    return views;
}

void RemindersSidebarView::showExpansion()
{
    // A view made during this loop isn't in the copy, but showSections has already given it its
    // expansion.
    for (const QPointer<ReminderSectionView> &view : sectionViews()) {
        if (view)
            view->setExpanded(m_model->isExpanded(view->section().key));
    }
    // Opening or closing one section shifts those below it, so the frames of all are reported, not
    // just that of the one that changed.
    reportFrames();
}

void RemindersSidebarView::showSelection()
{
    // The selection is read from the model again for each view: if closing an editor in one
    // section changes it, the following sections get the new value.
    for (const QPointer<ReminderSectionView> &view : sectionViews()) {
        if (view)
            view->showSelection(m_model->selection());
    }
}

void RemindersSidebarView::showFocus()
{
    for (const QPointer<ReminderSectionView> &view : sectionViews()) {
        if (view)
            view->showFocus();
    }
}

// Rebuilds the banner from nothing each time, so no line has to be matched to its former draft.
void RemindersSidebarView::showBanner()
{
    while (QLayoutItem *item = m_bannerLayout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    m_banner->setVisible(m_model->showsDraftBanner());
    if (!m_model->showsDraftBanner())
        return;
    QPalette tinted = m_banner->palette();
    tinted.setColor(QPalette::Window, ShellColors::withOpacity(ShellColors::orange, 0.1));
    m_banner->setPalette(tinted);
    const QList<RecoveredReminderDraft> drafts = m_model->recoveredDrafts();
    // The heading depends on the drafts alone, as the banner can also be up with just the storage
    // line at the end.
    if (!drafts.isEmpty()) {
        auto *title = new QWidget(m_banner);
        auto *titleLine = new QHBoxLayout(title);
        titleLine->setContentsMargins(0, 0, 0, 0);
        titleLine->setSpacing(4);
        auto *icon = new SymbolView(QStringLiteral("arrow.uturn.backward.circle.fill"), 11, title);
        icon->setTint(ShellColors::orange);
        titleLine->addWidget(icon);
        auto *label = new ShellLabel(localized(u"Восстановленный черновик требует проверки",
                                               u"Recovered reminder draft needs review"),
                                     11, QFont::DemiBold, 1.0, title);
        label->setBaseColor(ShellColors::orange);
        label->setWordWrap(true);
        titleLine->addWidget(label, 1);
        m_bannerLayout->addWidget(title);
    }
    for (const RecoveredReminderDraft &draft : drafts) {
        auto *line = new QWidget(m_banner);
        line->setObjectName(QStringLiteral("sidebar.draftBanner.") + draft.key);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const QString title = draft.recordTitle.isEmpty() ? localized(u"Без названия", u"Untitled") : draft.recordTitle;
        auto *label = new DataLabel(title, 11, QFont::Normal, 1.0, line);
        label->setObjectName(QStringLiteral("title"));
        label->setElideMode(Qt::ElideRight);
        row->addWidget(label, 1);
        auto *open = new QPushButton(localized(u"Открыть", u"Open"), line);
        open->setObjectName(QStringLiteral("open"));
        open->setFlat(true);
        // Opening needs a row to go to, so a draft for which the model finds none can only be
        // discarded. This is decided when the line is built and again at the next rebuild.
        open->setEnabled(m_model->rowID(draft).has_value());
        connect(open, &QPushButton::clicked, this, [this, draft] { m_model->openRecoveredDraft(draft); });
        row->addWidget(open);
        auto *discard = new QPushButton(localized(u"Отбросить", u"Discard"), line);
        discard->setObjectName(QStringLiteral("discard"));
        discard->setFlat(true);
        // The click comes long after this loop has ended, so the handler holds its own copy of the
        // key.
        const QString key = draft.key;
        connect(discard, &QPushButton::clicked, this, [this, key] { m_model->discardRecoveredDraft(key); });
        row->addWidget(discard);
        for (QPushButton *button : {open, discard}) {
            QFont font = button->font();
            font.setPixelSize(11);
            button->setFont(font);
            // As wide as their words: the style's least button width would leave the title
            // almost no room in the column.
            button->setFixedWidth(QFontMetrics(font).horizontalAdvance(button->text()) + 16);
        }
        m_bannerLayout->addWidget(line);
    }
    // Stands below the drafts, and is left out when the model has nothing to say.
    if (const QString storage = m_model->draftStorageLine(); !storage.isEmpty()) {
        auto *label = new ShellLabel(storage, 10, QFont::Normal, ShellLabel::secondary, m_banner);
        label->setWordWrap(true);
        m_bannerLayout->addWidget(label);
    }
}

// Opens one sheet at a time. m_sheet turns null only once the modal is really deleted, so until
// then further signals change nothing, and an open sheet keeps the proposals it was created with.
void RemindersSidebarView::showProposals()
{
    if (!m_model->showsProposals() || m_sheet || !window())
        return;
    QWidget *host = m_collaborators.overlay ? m_collaborators.overlay : window();
    auto *modal = new GlassModal(m_collaborators.motion, host);
    auto *sheet = new AutoPlaceSheet(m_model->proposals(), m_collaborators.calendar.calendar());
    modal->setContent(sheet);
    modal->setGeometry(host->rect());
    connect(sheet, &AutoPlaceSheet::cancelled, modal, &GlassModal::dismiss);
    // Cancelling in the sheet dismisses the modal, and its dismissed signal ends here, where the
    // model drops the proposals. Deletion is deferred because the modal is still emitting.
    connect(modal, &GlassModal::dismissed, this, [this, modal] {
        m_model->cancelProposals();
        modal->deleteLater();
    });
    connect(sheet, &AutoPlaceSheet::confirmed, this, [this, modal] {
        // The coroutine starts at the call and goes on by itself after the task object is dropped;
        // the sheet closes without waiting for its result.
        QCoro::Task<> detached = m_model->applyProposals();
        Q_UNUSED(detached);
        modal->close();
        modal->deleteLater();
    });
    // Set before present(), so a proposals signal arriving while the modal opens doesn't create a
    // second one.
    m_sheet = modal;
    modal->present();
    sheet->scheduleButton()->setFocus();
}

void RemindersSidebarView::showVisibleRows()
{
    for (const QPointer<ReminderSectionView> &view : sectionViews()) {
        if (view)
            view->showVisibleRows();
    }
}

void RemindersSidebarView::reportFrames()
{
    for (const QPointer<ReminderSectionView> &view : sectionViews()) {
        if (view)
            view->reportFrames();
    }
}

void RemindersSidebarView::mousePressEvent(QMouseEvent *event)
{
    // Presses that child widgets leave unaccepted arrive here, so the free space around the list
    // clears the selection too.
    m_model->setSelection(std::nullopt);
    QWidget::mousePressEvent(event);
}

bool RemindersSidebarView::eventFilter(QObject *watched, QEvent *event)
{
    // A press on empty sidebar space closes the open editor.
    if (watched == m_content && event->type() == QEvent::MouseButtonPress)
        m_model->setSelection(std::nullopt);
    // A taller viewport shows more rows without a scroll; placing them changes only the
    // content's height, never the viewport's size.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        showVisibleRows();
    // The base filter returns false, so the content and the viewport still handle these events
    // themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace talvor
