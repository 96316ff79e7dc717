#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace talvor {

// The row of eight round colour swatches of the people panels. A pick sets the selection to
// the swatch's colour text, then runs the pick action; a text that matches no preset leaves
// every swatch without the ring.
class ColorPresetPicker : public QWidget {
    Q_OBJECT

public:
    static const QStringList presets;

    ColorPresetPicker(QString selection, std::function<void()> onPick = {}, QWidget *parent = nullptr);

    const QString &selection() const { return m_selection; }
    QAbstractButton *swatch(const QString &preset) const;

private:
    QString m_selection;
    std::function<void()> m_onPick;
    QList<QAbstractButton *> m_swatches;
};

} // namespace talvor
