#pragma once

#include "capture/model/DraftCardRules.h"
#include "capture/model/QuickPanelModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class ShellLabel;
class SymbolButton;
class SymbolView;

// The quick panel's card: the input bar over the content its model asks for (search hits,
// "Searching…", "Nothing found", the examples, "Parsing…", the draft cards or a period
// summary). A picture dropped or pasted into the card, or picked with the photo button, goes
// to the model's recognition. The card is 560 wide; the host places it over the window.
class QuickPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 560;

    // `model` outlives the view, which keeps its copy of the draft cards' rules.
    QuickPanelView(QuickPanelModel &model, DraftCardRules rules, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildContent();
    QWidget *hitsList();
    QWidget *draftList();
    QWidget *summaryBlock();
    QWidget *examples();
    QWidget *statusRow(const QString &text, bool busy);
    // The dictation's last problem, in red.
    QWidget *errorRow(const QString &text);
    void refreshSelection();
    void pickPhoto();

    QuickPanelModel &m_model;
    const DraftCardRules m_rules;
    QLineEdit *m_field;
    SymbolButton *m_photo = nullptr;
    SymbolButton *m_clear;
    QVBoxLayout *m_contentLayout;
    QWidget *m_content = nullptr;
    QList<QWidget *> m_hitRows;
};

} // namespace talvor
