#pragma once

#include "capture/panel/DraftCardRules.h"
#include "capture/panel/QuickAddModel.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace talvor {

class SymbolButton;

// The quick-add palette's card: the title and close button, the sentence field with its parse
// button, "Parsing…" while the parser works, and the drafts to check and add. 420 wide.
class QuickAddView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 420;

    // `model` and `rules` outlive the view; `close` hides the palette.
    QuickAddView(QuickAddModel &model, const DraftCardRules &rules, std::function<void()> close, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildReview();
    void refreshState();

    QuickAddModel &m_model;
    const DraftCardRules &m_rules;
    QLineEdit *m_field;
    SymbolButton *m_parse;
    QWidget *m_status;
    QVBoxLayout *m_reviewLayout;
    QWidget *m_review = nullptr;
};

} // namespace talvor
