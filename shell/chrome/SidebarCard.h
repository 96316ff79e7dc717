#pragma once

#include <QPointer>
#include <QWidget>

namespace talvor {

// The floating card look of a side panel: its content on the window colour in a rounded
// rectangle of radius 12 with a 1 px inner border at 10 % of the primary colour and a soft
// shadow, inset 10 px above and below and 10 px toward the window's edge, 9 px toward the
// middle.
class SidebarCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int cornerRadius = 12;
    // The gaps between the widget's edges and the card (toward the window's edge, toward the
    // middle), and the card's outline: what the content has less than the widget across.
    static constexpr int edgeGap = 10;
    static constexpr int middleGap = 9;
    static constexpr int horizontalFrame = edgeGap + middleGap + 2;

    // `leading` for a card at the window's leading edge.
    SidebarCard(bool leading, QWidget *parent = nullptr);

    // The card's content; the card takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // Where the card is drawn, in the widget's coordinates.
    QRect cardRect() const;
    // Room left free below the card (for floating chrome that cannot go elsewhere).
    void setBottomRoom(int room);
    int bottomRoom() const { return m_bottomRoom; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_leading;
    int m_bottomRoom = 0;
    QPointer<QWidget> m_content;
};

// A heading row 44 px high: a symbol and a title at 13 px semibold, the rest of the row an
// area that moves the window.
class SidebarHeading : public QWidget {
    Q_OBJECT

public:
    SidebarHeading(const QString &title, const QString &symbol, QWidget *parent = nullptr);
};

} // namespace talvor
