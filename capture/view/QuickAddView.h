#pragma once

#include "capture/model/DraftCardRules.h"
#include "capture/model/QuickAddModel.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace talvor {

class ManualFormView;
class ShellLabel;
class SymbolButton;

// The quick-add palette's card: the title and close button, the sentence field with its
// microphone and parse button, the recording hint, "Transcribing…" or "Parsing…" meanwhile, and the drafts to check and add, or while there
// are none the manual form. 420 wide.
class QuickAddView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 420;

    // `model` outlives the view, which keeps its copy of the draft cards' rules; `close` hides
    // the palette.
    QuickAddView(QuickAddModel &model, DraftCardRules rules, std::function<void()> close, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    ManualFormView *manualForm() const { return m_manual; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildReview();
    void refreshState();

    QuickAddModel &m_model;
    const DraftCardRules m_rules;
    QLineEdit *m_field;
    SymbolButton *m_parse;
    ShellLabel *m_recordingHint;
    QWidget *m_status;
    ShellLabel *m_statusText;
    QVBoxLayout *m_reviewLayout;
    QWidget *m_review = nullptr;
    ManualFormView *m_manual;
};

} // namespace talvor
