#pragma once

#include "people/graph/PeopleRecords.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace talvor {

class PeopleCanvasModel;

// The form of a custom familiarity category: a new one (its name empty) or one to rename.
// Saving closes the form through the canvas model; a blank name cannot be saved.
class FamiliarityTagForm : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the form.
    FamiliarityTagForm(PeopleCanvasModel &model, const FamiliarityTag &tag, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emojiField() const { return m_emoji; }
    QPushButton *saveButton() const { return m_save; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void save();

    PeopleCanvasModel &m_model;
    QLineEdit *m_emoji = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace talvor
