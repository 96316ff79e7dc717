#pragma once

#include <QToolButton>

namespace talvor {

// One segment of a switch of a few choices (in a QButtonGroup): checkable, sharing the row's
// width with its neighbours, with the focus ring the style leaves out.
class SegmentButton : public QToolButton {
    Q_OBJECT

public:
    SegmentButton(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvor
