#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace talvor {

class AIReviewModel;
class PeopleViewModel;

// The update-from-notes sheet: the phase of the analysis, the findings to pick and the apply
// button. A view over its model, which the caller owns; it starts the analysis when shown.
class AIReviewSheet : public QWidget {
    Q_OBJECT

public:
    AIReviewSheet(AIReviewModel &model, PeopleViewModel &people, QWidget *parent = nullptr);

    QPushButton *applyButton() const { return m_apply; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *makeReview();

    AIReviewModel &m_model;
    PeopleViewModel &m_people;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_apply = nullptr;
    bool m_started = false;
};

} // namespace talvor
