#pragma once

#include "calendar/editors/EditTarget.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class InspectorForm;

// The guests of the inspector's copy: the invite field (Enter adds a checked address), the
// invite button (adds it and saves with invitations), and one row per guest with its answer
// and a remove button. The list is min(28 × n + 8, 176) px high and scrolls beyond six rows.
class GuestSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int maximumListHeight = 176;

    GuestSection(InspectorForm &form, QWidget *parent = nullptr);

    // Shows the copy's guests again.
    void refresh();
    void setTint(const QColor &tint);
    QLineEdit *inviteField() const { return m_field; }

    static int listHeight(qsizetype guests);
    // The symbol and colour of a guest's answer.
    static QString statusSymbol(EditTarget::Invitee::Status status);

Q_SIGNALS:
    void guestsChanged();
    // The invite button: the copy is ready to be saved with invitations.
    void inviteAndSaveRequested();

private:
    void addTyped();

    InspectorForm &m_form;
    QColor m_tint;
    QLineEdit *m_field = nullptr;
    QPushButton *m_invite = nullptr;
    QLabel *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace talvor
