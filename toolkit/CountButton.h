#pragma once

#include <QAbstractButton>

namespace talvor {

// One number of a segmented count picker: checkable, 24 × 22 px, the digit at 12 px demibold
// in the secondary colour, white on a rounded accent fill while checked.
class CountButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CountButton(int count, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvor
