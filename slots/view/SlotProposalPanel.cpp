/*
 * Frames the two tabs and keeps one tab view alive at a time. showTab() discards the current view
 * and builds the other from the services and close callback that the panel holds for its whole
 * life. The count in the pending tab's title follows the store directly through followStore(), so
 * it stays current while the compose tab is shown.
 */
#include "slots/view/SlotProposalPanel.h"

#include "core/LocalizedText.h"
#include "toolkit/PillButton.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "slots/model/ProposalStore.h"
#include "slots/view/ComposeView.h"
#include "slots/view/PendingView.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace talvor {

SlotProposalPanel::SlotProposalPanel(SlotPanelServices services, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("slots.panel"));
    setFixedWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(new ShellLabel(localized(u"Предложить слоты", u"Propose slots"), 15, QFont::DemiBold, 1, this));
    header->addStretch();
    auto *closeButton = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, this);
    closeButton->setObjectName(QStringLiteral("slots.panel.close"));
    closeButton->setTint([](const QPalette &palette) { return palette.color(QPalette::PlaceholderText); });
    closeButton->setToolTip(localized(u"Закрыть", u"Close"));
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    connect(closeButton, &SymbolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    header->addWidget(closeButton);
    column->addLayout(header);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    m_compose = new PillButton(localized(u"Предложить", u"Propose"), this);
    m_compose->setObjectName(QStringLiteral("slots.panel.compose"));
    m_pending = new PillButton(QString(), this);
    m_pending->setObjectName(QStringLiteral("slots.panel.pending"));
    connect(m_compose, &PillButton::clicked, this, [this] { showTab(Tab::Compose); });
    connect(m_pending, &PillButton::clicked, this, [this] { showTab(Tab::Pending); });
    tabs->addWidget(m_compose);
    tabs->addWidget(m_pending);
    tabs->addStretch();
    column->addLayout(tabs);

    // Has to exist before the showTab() call below, which puts the first view into it.
    m_body = new QStackedLayout;
    column->addLayout(m_body);
    column->addStretch();
    connect(&m_services.proposals, &ProposalStore::proposalsChanged, this, &SlotProposalPanel::followStore);
    // The pending button was created with an empty title, so the count is set once here without
    // waiting for a signal.
    followStore();
    m_tab = Tab::Pending;
    showTab(Tab::Compose);
}

void SlotProposalPanel::followStore()
{
    // Counts the whole list, proposals already sent included: three stored proposals give "Pending
    // (3)".
    m_pending->setTitle(localizedFormat(u"Ожидают (%d)", u"Pending (%d)",
                                        {qint64(m_services.proposals.proposals().size())}));
}

void SlotProposalPanel::showTab(Tab tab)
{
    // A click on the tab already shown must not rebuild it, as that would lose what was entered.
    // Testing m_view as well lets the first call through whatever m_tab holds.
    if (tab == m_tab && m_view)
        return;
    m_tab = tab;
    m_compose->setSelected(tab == Tab::Compose);
    m_pending->setSelected(tab == Tab::Pending);
    // Taking a widget out of a layout does not delete it, so it would stay a child of the panel.
    // Deletion is deferred to the event loop, which lets any handler of the old view finish first.
    if (m_view) {
        m_body->removeWidget(m_view);
        m_view->deleteLater();
    }
    // The services and the callback are passed without a move because the next switch needs them
    // again. Each view takes ownership of the model created for it.
    if (tab == Tab::Compose)
        m_view = new ComposeView(new ComposeModel(m_services, m_close), this);
    else
        m_view = new PendingView(new PendingModel(m_services), this);
    m_body->addWidget(m_view);
    m_body->setCurrentWidget(m_view);
}

} // namespace talvor
