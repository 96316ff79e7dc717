#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QVBoxLayout;

namespace talvor {

class ModelAssets;
class UserDefaults;
class ShellLabel;
class SymbolLabel;

// The AI models pane over the model catalogue: free disk space, the text engine choice, one
// section per catalogue model with its sizes, requirements, state and the actions the state
// allows (download, pause, resume, retry, delete after a confirmation), and the models folder.
// It keeps nothing: the model sections follow the catalogue's published states. Controls are
// named "settings.models.<what>" and "settings.models.<model>.<action>".
class AIModelsPane : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Asks whether the model may be deleted; the default asks with a message box.
        std::function<bool()> confirmDeletion;
        // Shows the models folder in the file manager.
        std::function<void(const QString &folder)> showFolder;
    };

    // `assets` and `defaults` outlive the pane.
    AIModelsPane(ModelAssets &assets, UserDefaults &defaults, Actions actions, QWidget *parent = nullptr);

private:
    void rebuildModels();
    void refreshDisk();
    QWidget *modelSection(int index, QWidget *parent);

    ModelAssets &m_assets;
    UserDefaults &m_defaults;
    Actions m_actions;
    SymbolLabel *m_disk;
    QComboBox *m_engine;
    QVBoxLayout *m_modelsLayout;
    QWidget *m_models = nullptr;
};

} // namespace talvor
