#pragma once

#include <QWidget>

class QLineEdit;

namespace talvor {

class ShellLabel;

// A password field that warns while the typed text holds letters of a script other than
// Latin: a program cannot switch this desktop's keyboard layout, so the user is told to check
// it instead. The warning is a row under the field, hidden while the text is Latin.
class LatinPasswordField : public QWidget {
    Q_OBJECT

public:
    explicit LatinPasswordField(QWidget *parent = nullptr);

    QLineEdit &edit() const { return *m_edit; }
    // Whether `text` holds a letter of a script other than Latin (digits and signs are fine).
    static bool hasNonLatinLetters(const QString &text);

private:
    void refresh();

    QLineEdit *m_edit;
    ShellLabel *m_warning;
};

} // namespace talvor
