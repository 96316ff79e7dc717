#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace talvor {

// The bar over the bottom of the calendar while availability windows are drawn: the hint,
// Cancel and Done with the number of windows drawn (disabled at none). It keeps no state and
// does what its two actions say.
class SlotPickingBar : public QWidget {
    Q_OBJECT

public:
    SlotPickingBar(std::function<void()> onCancel, std::function<void()> onDone, QWidget *parent = nullptr);

    void setCount(qsizetype count);
    QPushButton *doneButton() const { return m_done; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_cancel;
    QPushButton *m_done;
};

} // namespace talvor
