#pragma once

#include "slots/model/ComposeModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class ShellLabel;

// The compose tab over its model (which it owns): the guest field with contact suggestions,
// the name, title and location, the provider choice when both accounts are signed in, the
// length, earliest day and count menus with the search, the hand-off to drawing on the
// calendar, the found slots to tick, and the two send buttons. Runs the model's appear step
// when shown.
class ComposeView : public QWidget {
    Q_OBJECT

public:
    explicit ComposeView(ComposeModel *model, QWidget *parent = nullptr);

    ComposeModel &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void rebuildSuggestions();
    void rebuildSlots();

    ComposeModel *m_model;
    QLineEdit *m_guest;
    QLineEdit *m_name;
    QLineEdit *m_title;
    QLineEdit *m_location;
    QWidget *m_providerRow;
    QComboBox *m_provider;
    QComboBox *m_minutes;
    QComboBox *m_earliest;
    QComboBox *m_count;
    QPushButton *m_find;
    QWidget *m_suggestions;
    QVBoxLayout *m_suggestionList;
    ShellLabel *m_noSlots;
    QWidget *m_slots;
    QVBoxLayout *m_slotList;
    ShellLabel *m_accountNote;
    ShellLabel *m_status;
    QPushButton *m_byMessage;
    QPushButton *m_byMail;
    // What the lists were built from.
    QList<Date> m_shownSlots;
    qint64 m_shownMinutes = 0;
    QStringList m_shownSuggestions;
    QList<QCheckBox *> m_slotBoxes;
};

} // namespace talvor
