#pragma once

#include "slots/model/PendingModel.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace talvor {

class ShellLabel;

// The pending tab over its model (which it owns): the outcome line, the question before a
// booking into busy time, and one card per stored proposal with its guest, its sent mark, the
// remove button and a book button per offered slot. Rebuilt from the model at every change.
class PendingView : public QWidget {
    Q_OBJECT

public:
    explicit PendingView(PendingModel *model, QWidget *parent = nullptr);

    PendingModel &model() const { return *m_model; }

private:
    void rebuild();
    QWidget *card(const SlotProposal &proposal, QWidget *parent);

    PendingModel *m_model;
    ShellLabel *m_empty;
    ShellLabel *m_message;
    QWidget *m_question;
    QScrollArea *m_scroll;
    QWidget *m_cards = nullptr;
};

} // namespace talvor
