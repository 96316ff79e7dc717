#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class ColorPresetPicker;
class ProjectSettingsModel;

// The project settings panel: name, colour, the blockers and the project's deletion. A view
// over its model, which the caller owns.
class ProjectSettingsPanel : public QWidget {
    Q_OBJECT

public:
    // Asks which deletion: true deletes the project, with the list when the answer says so;
    // none keeps it. `withList` is the second button's text, none without a reachable list.
    using AskDeletion = std::function<std::optional<bool>(const QString &title, const std::optional<QString> &withList)>;

    ProjectSettingsPanel(ProjectSettingsModel &model, AskDeletion askDeletion, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *barrierField() const { return m_barrier; }
    QSize sizeHint() const override;

private:
    void rebuildBarriers();

    ProjectSettingsModel &m_model;
    AskDeletion m_askDeletion;
    QLineEdit *m_name = nullptr;
    ColorPresetPicker *m_colors = nullptr;
    QWidget *m_barriers = nullptr;
    QVBoxLayout *m_barrierRows = nullptr;
    QLineEdit *m_barrier = nullptr;
    QAbstractButton *m_addBarrier = nullptr;
};

} // namespace talvor
