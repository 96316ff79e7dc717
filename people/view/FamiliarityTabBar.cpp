/*
 * Shows the familiarity filters as a row of capsule tabs, with a button for a new category at the
 * end. A clicked tab does not select itself: it passes its filter to the canvas model, and the
 * tabs are marked when the people model signals that the filter changed. A change of the tags
 * replaces the whole row, while a change of the filter just moves the mark. Tabs of custom tags
 * also have a context menu to rename or delete the tag.
 */
#include "people/view/FamiliarityTabBar.h"

#include "core/LocalizedText.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/graph/PeopleViewModel.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Shared by measuring and painting, so both use the same pixel size and weights.
QFont tabFont(QFont font, bool selected)
{
    font.setPixelSize(12);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

FilterTab::FilterTab(std::optional<QString> emoji, QString title, QWidget *parent)
    : QAbstractButton(parent), m_emoji(std::move(emoji)), m_title(std::move(title))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_title);
}

QString FilterTab::label() const
{
    return m_emoji ? *m_emoji + u' ' + m_title : m_title;
}

void FilterTab::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QSize FilterTab::sizeHint() const
{
    // Wide enough for the bold title, so selecting a tab does not shift the row.
    const QFontMetrics metrics(tabFont(font(), true));
    // The extra 22 and 10 pixels leave 11 on each side of the label and 5 above and below it.
    return {metrics.horizontalAdvance(label()) + 22, metrics.height() + 10};
}

void FilterTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline of a selected tab inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    const QColor accent = ShellColors::accent(palette());
    // The pressed state shows on unselected tabs, whose fill goes from 0.05 to 0.1; a selected tab
    // keeps its accent fill.
    painter.setBrush(m_selected ? ShellColors::withOpacity(accent, 0.2)
                                : ShellColors::primary(palette(), isDown() ? 0.1 : 0.05));
    painter.setPen(m_selected ? QPen(ShellColors::withOpacity(accent, 0.6), 1) : Qt::NoPen);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(tabFont(font(), m_selected));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, label());
    if (hasFocus())
        FocusRing::paint(painter, *this, capsule, radius);
}

FamiliarityTabBar::FamiliarityTabBar(PeopleCanvasModel &model, ConfirmDeletion confirm, QWidget *parent)
    : QWidget(parent), m_model(model), m_confirm(std::move(confirm))
{
    setObjectName(u"people.filters"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 16, 8);
    m_row->setSpacing(6);
    // The two signals are kept apart so that choosing a filter leaves the tabs in place, with
    // their focus, and only new tags cost a rebuild.
    connect(&model.people(), &PeopleViewModel::familiarityTagsChanged, this, &FamiliarityTabBar::rebuild);
    connect(&model.people(), &PeopleViewModel::famFilterChanged, this, &FamiliarityTabBar::followFilter);
    rebuild();
}

QString FamiliarityTabBar::deletionTitle(const FamiliarityTag &tag)
{
    return localizedFormat(u"Удалить категорию «%@»? Она снимется со всех людей.",
                           u"Delete the category “%@”? It is removed from everyone who has it.", {tag.name});
}

// Gives null when no tab stands for the filter, for instance that of a tag no longer in the row.
FilterTab *FamiliarityTabBar::tab(const FamiliarityFilter &filter) const
{
    for (const auto &[tabFilter, tab] : m_tabs)
        if (tabFilter == filter)
            return tab;
    return nullptr;
}

void FamiliarityTabBar::rebuild()
{
    // Later: the rebuild may run inside a signal of one of the tabs.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Until its deferred deletion the old widget is still a child of the bar, though no
            // longer in the layout. Hiding it keeps it from showing among the new tabs meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The list must let go of the old tabs now, as their widgets are about to be deleted and
    // followFilter() goes through every entry.
    m_tabs.clear();
    m_shownTags = m_model.people().familiarityTags();
    const auto addTab = [this](const FamiliarityFilter &filter, std::optional<QString> emoji, const QString &title,
                               const QString &name) {
        auto *tab = new FilterTab(std::move(emoji), title, this);
        tab->setObjectName(name);
        connect(tab, &FilterTab::clicked, this, [this, filter] { m_model.selectFilter(filter); });
        m_row->addWidget(tab);
        // Each tab is stored with its filter, which is how tab() and followFilter() find it. The
        // new-category button below is not added here and so is never marked.
        m_tabs.append({filter, tab});
        return tab;
    };
    addTab(FamiliarityFilter::all(), std::nullopt, localized(u"Все", u"All"), u"people.filter.all"_s);
    for (Familiarity level : allFamiliarities)
        addTab(FamiliarityFilter::familiarity(level), PeopleViewModel::emoji(level), title(level),
               u"people.filter."_s + rawValue(level));
    for (const FamiliarityTag &tag : std::as_const(m_shownTags)) {
        FilterTab *tab = addTab(FamiliarityFilter::tag(tag.id), tag.emoji, tag.name, u"people.filter.tag."_s + tag.id);
        tab->setContextMenuPolicy(Qt::CustomContextMenu);
        // The tag is captured by value, so the handler does not depend on the list being looped
        // over. The signal gives a position inside the tab, and the menu needs one on the screen.
        connect(tab, &FilterTab::customContextMenuRequested, this,
                [this, tab, tag](QPoint at) { showCategoryMenu(tag, tab->mapToGlobal(at)); });
    }
    auto *add = new QToolButton(this);
    add->setObjectName(u"people.filter.new"_s);
    add->setAutoRaise(true);
    add->setIcon(SymbolIcon::icon(u"plus.circle"_s, ShellColors::secondaryText(palette())));
    add->setIconSize(QSize(14, 14));
    add->setToolTip(localized(u"Своя категория знакомства", u"Custom familiarity category"));
    add->setAccessibleName(add->toolTip());
    connect(add, &QToolButton::clicked, this, [this] { m_model.newCategory(); });
    m_row->addWidget(add);
    m_row->addStretch(1);
    // The new tabs know nothing of the current filter, so it is applied once all of them are in
    // the list.
    followFilter();
}

void FamiliarityTabBar::followFilter()
{
    const FamiliarityFilter current = m_model.people().famFilter();
    // Every tab is told, so the old mark goes as the new one appears. If no tab has the current
    // filter, none is marked.
    for (const auto &[filter, tab] : std::as_const(m_tabs))
        tab->setSelected(filter == current);
}

void FamiliarityTabBar::showCategoryMenu(const FamiliarityTag &tag, QPoint globalPos)
{
    QMenu menu(this);
    const QColor ink = palette().color(QPalette::WindowText);
    QAction *rename = menu.addAction(SymbolIcon::icon(u"pencil"_s, ink), localized(u"Переименовать…", u"Rename…"));
    QAction *remove = menu.addAction(SymbolIcon::icon(u"trash"_s, ShellColors::red),
                                     localized(u"Удалить категорию", u"Delete category"));
    // exec() waits for a choice and returns null when the menu is dismissed, which matches neither
    // action. Deleting asks the confirm callback first and stops if it returns false; with no
    // callback set, it goes ahead without a question.
    QAction *chosen = menu.exec(globalPos);
    if (chosen == rename)
        m_model.renameCategory(tag);
    else if (chosen == remove && (!m_confirm || m_confirm(tag)))
        m_model.deleteCategory(tag.id);
}

} // namespace talvor
