#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvor {

class LocalDataSection;

// The local data section: its header with "Show"/"Refresh", the explanation, one row per part
// with its switch, title, note and size, the count with "Delete selected", the outcome of the
// last deletion and the inline confirmation card. Rebuilt from the model on every change;
// controls are named "settings.localData.<what>" and rows "settings.localData.row.<kind>".
class LocalDataSectionView : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the view; `quit` asks the application to quit (the guarded quit).
    LocalDataSectionView(LocalDataSection &model, std::function<void()> quit, QWidget *parent = nullptr);

private:
    void rebuild();
    QWidget *row(int index, QWidget *parent);
    QWidget *resultBox(QWidget *parent);
    QWidget *confirmation(QWidget *parent);

    LocalDataSection &m_model;
    std::function<void()> m_quit;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
};

} // namespace talvor
