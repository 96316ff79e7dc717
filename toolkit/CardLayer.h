#pragma once

#include <QPointer>
#include <QWidget>

namespace talvor {

// A layer of the window that shows one content widget on a card. It holds the content, keeps
// the card placed when the content or the layer changes, and turns a click outside the card
// or Escape into `dismiss`. Subclasses place and paint the card and decide what dismissing
// does; they send `dismissed` once it is done.
class CardLayer : public QWidget {
    Q_OBJECT

public:
    // The card's content, sized by its size hint; the layer takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Where the card is, in the layer's coordinates.
    QRect cardGeometry() const { return m_card; }

Q_SIGNALS:
    void dismissed();

protected:
    // Starts hidden, taking the keys its content leaves.
    explicit CardLayer(QWidget *parent);

    // The content's size hint within its minimum and maximum, its height fitted to the width.
    QSize contentSize() const;
    void setCardGeometry(const QRect &card) { m_card = card; }

    // Places the card (and the content on it) again.
    virtual void placeCard() = 0;
    // The user clicked outside the card or pressed Escape.
    virtual void dismiss() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_content;
    QRect m_card;
};

} // namespace talvor
