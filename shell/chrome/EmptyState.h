#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvor {

// A centred column on the window colour: a large symbol in the secondary colour, a title, an
// optional message and optional buttons; as wide as there is room for, at most 430 px, the
// texts wrapping to that width. A workspace that is not built yet shows one with its name.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumColumnWidth = 430;

    EmptyState(const QString &symbol, const QString &title, const QString &message = {}, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString message() const;
    // Shown only when not empty.
    void setMessage(const QString &message);
    // A button under the message; `prominent` for the main one (it takes Return).
    QPushButton *addButton(const QString &text, bool prominent);
    // On the window colour (the default), or on whatever lies behind it (inside a card).
    void setPaintsBackground(bool paints);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QLabel *m_title;
    QLabel *m_message;
    bool m_paintsBackground = true;
};

} // namespace talvor
