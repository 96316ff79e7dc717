#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class DiagnosticsCenter;
class ShellLabel;
class SymbolLabel;

// The privacy and diagnostics pane over the diagnostics center: consent, the configuration and
// connection state, erasure of what was sent, what may and what is never sent, the local queue
// and the support address. It keeps nothing: every row follows the center. Controls are named
// "settings.privacy.<what>".
class PrivacyDiagnosticsPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int listedEvents = 12;

    // `center` outlives the pane; `openPrivacyPolicy` opens the bundled document; an empty
    // `supportAddress` leaves the support rows out.
    PrivacyDiagnosticsPane(DiagnosticsCenter &center, std::function<void()> openPrivacyPolicy, QString supportAddress,
                           QWidget *parent = nullptr);

private:
    void refresh();
    void rebuildQueue();

    DiagnosticsCenter &m_center;
    std::function<void()> m_openPrivacyPolicy;
    QCheckBox *m_consent;
    QWidget *m_erasure;
    QPushButton *m_erase;
    ShellLabel *m_erasureStatus;
    SymbolLabel *m_connection;
    ShellLabel *m_notConfigured;
    ShellLabel *m_count;
    QVBoxLayout *m_queueRows;
    QWidget *m_queue = nullptr;
    QPushButton *m_deleteQueue;
};

} // namespace talvor
