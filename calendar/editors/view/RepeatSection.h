#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;

namespace talvor {

class InspectorForm;

// The repeat rule of the inspector's copy: the choice of rule, the interval of "every n
// days", and whether and when the series ends. A stored rule that the copy cannot replace
// safely shows only why ("inspector.repeatRefusal"). Named "inspector.repeatEditor".
class RepeatSection : public QWidget {
    Q_OBJECT

public:
    RepeatSection(InspectorForm &form, QWidget *parent = nullptr);

    // Shows the copy's rule again, leaving `editing` (the field the user types in) alone.
    void refresh(const QWidget *editing = nullptr);

Q_SIGNALS:
    // The copy was edited in `editing` (none: by a choice).
    void edited(const QWidget *editing);

private:
    InspectorForm &m_form;
    QComboBox *m_repeat = nullptr;
    QSpinBox *m_interval = nullptr;
    QWidget *m_endRow = nullptr;
    QCheckBox *m_ends = nullptr;
    QDateEdit *m_repeatEnd = nullptr;
};

} // namespace talvor
