#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;

namespace talvor {

class ShellLabel;
class SymbolButton;

// The building blocks the people panels share: the header with its title and close symbol,
// captions, chips and the light rows of lists.
namespace PeoplePanelPieces {

// A title in 15 px semibold, a stretch and the close symbol calling `close`.
QWidget *header(const QString &title, const QString &objectName, std::function<void()> close, QWidget *parent);
// A caption in 11 px, secondary.
ShellLabel *caption(const QString &text, QWidget *parent);
// A plain text label; `opacity` of the primary colour.
ShellLabel *text(const QString &text, int pixelSize, QWidget *parent, qreal opacity = 1.0,
                 QFont::Weight weight = QFont::Normal);
// A borderless symbol button in the secondary colour.
SymbolButton *symbolButton(const QString &symbol, int pixelSize, const QString &toolTip, QWidget *parent);

} // namespace PeoplePanelPieces

// A chip of the people panels: a tile (a mark or a coloured dot above a small title, sharing its
// row equally) or a capsule (a mark beside its title, as wide as its content). Selected, it is
// filled with its tint and outlined in it.
class PanelChip : public QAbstractButton {
    Q_OBJECT

public:
    enum class Shape { Tile, Capsule };

    PanelChip(Shape shape, QString mark, QString title, QWidget *parent = nullptr);

    // A dot of this colour instead of the mark; the tint follows it.
    void setDot(const QColor &color);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor tint() const;

    Shape m_shape;
    QString m_mark;
    std::optional<QColor> m_dot;
    bool m_selected = false;
};

// A person's avatar disc: the name's gradient and initials, or the photo when given.
class PersonAvatarView : public QWidget {
    Q_OBJECT

public:
    PersonAvatarView(QString name, int side, QWidget *parent = nullptr, std::optional<QImage> photo = std::nullopt);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    std::optional<QImage> m_photo;
};

// A light rounded row of a list, painted behind its children.
class PanelRow : public QWidget {
    Q_OBJECT

public:
    explicit PanelRow(qreal opacity = 0.05, int radius = 7, QWidget *parent = nullptr);
    void setFillOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
    int m_radius;
};

} // namespace talvor
