#pragma once

#include "toolkit/CardLayer.h"

#include <QPointer>

namespace talvor {

// A card anchored to a widget of the same window, with an arrow pointing at it. It is placed
// on the given edge of the anchor, or on the opposite one when it does not fit there. It
// closes on a click outside the card and on Escape, telling its owner by `dismissed`. It is a
// layer of the window's overlay host: while open it covers the host so that the outside click
// reaches it; closed it is hidden.
class Popover : public CardLayer {
    Q_OBJECT

public:
    static constexpr int arrowLength = 8;
    static constexpr int cornerRadius = 12;
    // The least distance between the card and the host's edges.
    static constexpr int margin = 8;

    explicit Popover(QWidget *parent = nullptr);

    // Opens the card at `anchor`, which must be in the same window; while the anchor is not
    // on screen nothing shows.
    void open(QWidget *anchor, Qt::Edge edge);
    // Opens the card in the middle of the host, without an arrow.
    void openCentred();
    bool isCentred() const { return m_open && !m_anchor; }
    bool isOpen() const { return m_open; }
    QWidget *anchor() const { return m_anchor; }
    // Closes without telling the owner.
    void close();

    // The anchor edge the card is on (`cardGeometry` is where it is).
    Qt::Edge shownEdge() const { return m_shownEdge; }

    // Places the card again, after its anchor moved without telling.
    void reposition();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCard() override { reposition(); }
    // Closes and sends `dismissed`.
    void dismiss() override;
    void follow(QWidget *anchor);
    void showContent(QWidget *content, const QRect &card);

    QPointer<QWidget> m_anchor;
    Qt::Edge m_edge = Qt::BottomEdge;
    Qt::Edge m_shownEdge = Qt::BottomEdge;
    QPoint m_arrowTip;
    bool m_open = false;
};

} // namespace talvor
