/*
 * Shows a sidebar of panes beside a scroll area that holds the one pane built at the moment. A
 * choice in the sidebar is only emitted as paneChosen; the title, the content and m_current change
 * when the owner calls setCurrentPane. That call moves the sidebar selection with signals blocked,
 * so it is not reported back as a new choice. The constructor uses the same call to show the first
 * pane.
 */
#include "settings/view/SettingsView.h"

#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

SettingsView::SettingsView(QList<Pane> panes, int current, QWidget *parent)
    : QWidget(parent), m_panes(std::move(panes)), m_sidebar(new QListWidget(this)),
      m_title(new ShellLabel(QString(), 15, QFont::DemiBold, 1.0, this)), m_scroll(new QScrollArea(this))
{
    setObjectName(u"settings.view"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    m_sidebar->setObjectName(u"settings.sidebar"_s);
    m_sidebar->setMinimumWidth(minimumSidebarWidth);
    m_sidebar->setMaximumWidth(maximumSidebarWidth);
    m_sidebar->setWordWrap(true);
    m_sidebar->setTextElideMode(Qt::ElideNone);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSpacing(3);
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    const QColor symbolColor = ShellColors::accent(palette());
    const QColor selectedColor = palette().color(QPalette::HighlightedText);
    for (const Pane &pane : std::as_const(m_panes)) {
        auto *item = new QListWidgetItem(pane.title, m_sidebar);
        item->setToolTip(pane.title);
        if (SymbolIcon::has(pane.symbol)) {
            // Item views draw a selected item with the Selected pixmap, so the symbol takes the
            // highlighted text colour there and stays readable on the highlight.
            QIcon icon;
            icon.addPixmap(SymbolIcon::pixmap(pane.symbol, QSize(16, 16), devicePixelRatioF(), symbolColor), QIcon::Normal);
            icon.addPixmap(SymbolIcon::pixmap(pane.symbol, QSize(16, 16), devicePixelRatioF(), selectedColor), QIcon::Selected);
            item->setIcon(icon);
        }
    }
    split->addWidget(m_sidebar);

    auto *detail = new QWidget(split);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(20, 12, 12, 8);
    m_title->setObjectName(u"settings.title"_s);
    bar->addWidget(m_title, 1);
    auto *done = new QPushButton(localized(u"Готово", u"Done"), detail);
    done->setObjectName(u"settings.done"_s);
    connect(done, &QPushButton::clicked, this, &SettingsView::closeRequested);
    bar->addWidget(done);
    column->addLayout(bar);
    m_scroll->setObjectName(u"settings.detail"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);
    split->addWidget(detail);
    // Extra width goes to the detail side. The starting 220 lies within the sidebar's limits of
    // 190 and 260.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 600});

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &SettingsView::closeRequested);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // A click beside the rows chooses nothing: the pane shown stays selected.
        if (row < 0) {
            m_sidebar->setCurrentRow(m_current);
            return;
        }
        // Putting the selection back above emits this signal again with row equal to m_current,
        // and this test ends it there.
        if (row != m_current)
            Q_EMIT paneChosen(row);
    });
    setCurrentPane(current);
}

// An index outside the list is ignored: with three panes, 0 to 2 are accepted. A starting index
// out of range therefore leaves m_current at -1 and paneWidget() null.
void SettingsView::setCurrentPane(int index)
{
    if (index < 0 || index >= m_panes.size() || index == m_current)
        return;
    m_current = index;
    {
        const QSignalBlocker quiet(m_sidebar);
        m_sidebar->setCurrentRow(index);
    }
    m_title->setText(m_panes[index].title);
    auto *content = new QWidget();
    content->setObjectName(u"settings.paneContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 20);
    // A pane without a build function gets an empty widget, so the layout has something to hold.
    m_pane = m_panes[index].build ? m_panes[index].build(content) : new QWidget(content);
    layout->addWidget(m_pane);
    layout->addStretch(1);
    // takeWidget hands back ownership, and the old content is destroyed at once together with its
    // pane, so a pointer got earlier from paneWidget() must not be kept across a change. On the
    // first call there is no widget and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
}

} // namespace talvor
