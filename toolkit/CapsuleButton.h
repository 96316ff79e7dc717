#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

namespace talvor {

// A flat button drawn as a capsule: an optional symbol, an optional title and an optional
// count, padded 8 × 4 px. Selected, it is filled with the accent (or its own colour) and
// drawn in white; otherwise it is filled with the primary colour at 7 %.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        int symbolSize = 10;
        int titleSize = 11;
        bool boldSymbol = false;
        // The symbol after the title (a menu's chevron) instead of before it.
        bool symbolTrails = false;
    };

    explicit CapsuleButton(Look look, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    // A second, small symbol after the title (a menu's chevron).
    void setTrailingSymbol(const QString &symbol);
    QString symbol() const { return m_look.symbol; }
    // The title is shown only while `showsTitle`.
    void setTitle(const QString &title);
    void setShowsTitle(bool shows);
    bool showsTitle() const { return m_showsTitle; }
    // None or 0 shows no number.
    void setCount(std::optional<qsizetype> count);
    QString countText() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The fill of the selected capsule; the palette's accent when none.
    void setSelectedFill(const std::optional<QColor> &fill);

    QSize sizeHint() const override;
    // The width with the title shown or not.
    int widthFor(bool withTitle) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
    QString m_trailing;
    QString m_title;
    bool m_showsTitle = true;
    std::optional<qsizetype> m_count;
    bool m_selected = false;
    std::optional<QColor> m_selectedFill;
};

} // namespace talvor
