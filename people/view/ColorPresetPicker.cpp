/*
 * Draws a row of round colour buttons and keeps the picked colour as text in the picker itself.
 * The swatches hold no state of their own: each compares its preset with the picker's selection
 * when painting, so a pick changes that one string and repaints them all.
 */
#include "people/view/ColorPresetPicker.h"

#include "planning/item/ItemColors.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Reads the selection through a pointer to the picker's member, which must stay at its address
// while swatches can paint.
class Swatch : public QAbstractButton {
public:
    Swatch(QString preset, const QString *selection, QWidget *parent)
        : QAbstractButton(parent), m_preset(std::move(preset)), m_selection(selection)
    {
        setObjectName(u"people.color."_s + m_preset);
        setAccessibleName(m_preset);
        setFixedSize(26, 26);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(2, 2, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(m_preset).value_or(QColor(Qt::gray)));
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        // The texts are compared exactly, case included: "#0a84ff" does not put the ring on the
        // swatch "#0A84FF".
        if (*m_selection == m_preset) {
            painter.setPen(QPen(palette().color(QPalette::WindowText), 2.5));
            painter.drawEllipse(circle);
        }
        painter.setPen(QPen(ShellColors::primary(palette(), 0.12), 1));
        painter.drawEllipse(circle);
        if (hasFocus())
            FocusRing::paint(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1), 13);
    }

private:
    QString m_preset;
    const QString *m_selection;
};

} // namespace

const QStringList ColorPresetPicker::presets{u"#0A84FF"_s, u"#5E5CE6"_s, u"#BF5AF2"_s, u"#34C759"_s,
                                             u"#30D5C8"_s, u"#FF9500"_s, u"#FF375F"_s, u"#8E8E93"_s};

ColorPresetPicker::ColorPresetPicker(QString selection, std::function<void()> onPick, QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)), m_onPick(std::move(onPick))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QString &preset : presets) {
        auto *swatch = new Swatch(preset, &m_selection, this);
        // The selection is stored before the action runs, so the action already sees the new
        // colour. All swatches are repainted because the ring also has to leave the old one.
        // Picking the current colour again runs the action too.
        connect(swatch, &QAbstractButton::clicked, this, [this, preset] {
            m_selection = preset;
            for (QAbstractButton *other : std::as_const(m_swatches))
                other->update();
            if (m_onPick)
                m_onPick();
        });
        row->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addStretch(1);
}

QAbstractButton *ColorPresetPicker::swatch(const QString &preset) const
{
    // Swatches are appended in the order of the presets, so an index in one list is valid in the
    // other. An unknown text gives null.
    const qsizetype at = presets.indexOf(preset);
    return at >= 0 ? m_swatches.at(at) : nullptr;
}

} // namespace talvor
