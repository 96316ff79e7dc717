#pragma once

#include <QWidget>

namespace talvor {

// A floating glass capsule with its soft shadow, holding child controls: the map's zoom
// buttons, the workspace toolbar and the list banner. The shadow is painted inside the
// widget's own rect, in the margin the contents leave for it.
class FloatingCapsule : public QWidget {
    Q_OBJECT

public:
    explicit FloatingCapsule(QWidget *parent = nullptr);

    // The capsule itself, inside the shadow margin.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvor
