#pragma once

#include "shell/model/MainWindowPrompts.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace talvor {

class ShellHost;

// The prompts of one main window, as window-modal message boxes: the e-mail address to
// invite, the invitation's confirmation and the missing local model follow the application's
// requests (shown in every main window, cleared for all by the first answer); the memory
// warning belongs to this window; the access alert is awaited by the welcome start.
class PromptPresenter : public QObject {
    Q_OBJECT

public:
    // `host` outlives the presenter; the boxes belong to `window`.
    PromptPresenter(ShellHost &host, QWidget &window, QObject *parent = nullptr);

    // Shows the memory warning when `check` says so; its button acknowledges it.
    void checkMemory(MemoryWarningCheck check);
    // The alert for missing calendar and reminder access; answers whether the user wants to
    // be asked again.
    QCoro::Task<bool> showAccessAlert();

    // The boxes on screen now, null while closed.
    QMessageBox *addressChoice() const { return m_addressChoice; }
    QMessageBox *inviteConfirmation() const { return m_inviteConfirmation; }
    QMessageBox *modelPrompt() const { return m_modelPrompt; }
    QMessageBox *memoryWarning() const { return m_memoryWarning; }
    QMessageBox *accessAlert() const { return m_accessAlert; }

private:
    QMessageBox *makeBox(const QString &name, const MainWindowPrompts::Texts &texts, bool deleteOnClose = true);
    void followAddressChoice();
    void followInvite();
    void followModel();

    ShellHost &m_host;
    QWidget &m_window;
    QPointer<QMessageBox> m_addressChoice;
    QPointer<QMessageBox> m_inviteConfirmation;
    QPointer<QMessageBox> m_modelPrompt;
    QPointer<QMessageBox> m_memoryWarning;
    QPointer<QMessageBox> m_accessAlert;
    std::optional<MemoryWarningCheck> m_memoryCheck;
};

} // namespace talvor
