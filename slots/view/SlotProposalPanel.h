#pragma once

#include "slots/model/ComposeModel.h"

#include <QWidget>

#include <functional>

class QStackedLayout;

namespace talvor {

class PillButton;
class ShellLabel;

// The floating panel in which the user offers a guest meeting times: a header with the close
// button, the two tabs "Propose" and "Pending (n)", and the chosen tab's view, made afresh at
// every switch so that its state starts from its defaults. Opens on the compose tab.
class SlotProposalPanel : public QWidget {
    Q_OBJECT

public:
    enum class Tab { Compose, Pending };

    SlotProposalPanel(SlotPanelServices services, std::function<void()> close, QWidget *parent = nullptr);

    Tab tab() const { return m_tab; }
    void showTab(Tab tab);
    // The view of the tab shown.
    QWidget *tabView() const { return m_view; }

private:
    void followStore();

    SlotPanelServices m_services;
    std::function<void()> m_close;
    Tab m_tab = Tab::Compose;
    PillButton *m_compose;
    PillButton *m_pending;
    QWidget *m_view = nullptr;
    QStackedLayout *m_body;
};

} // namespace talvor
