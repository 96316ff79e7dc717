#pragma once

#include "store/widgetcontract/WidgetTask.h"
#include "widget/model/AgendaPresentation.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace talvor {

// A flat button whose label is a layout of child labels; it paints a faint hover fill.
class WidgetLinkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit WidgetLinkButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// The round completion button of a reminder row: "circle", "exclamationmark.circle" after a
// failed completion, "clock" while one is pending (then disabled).
class CompletionButton : public QAbstractButton {
    Q_OBJECT

public:
    CompletionButton(const AgendaRow &row, const QString &pendingLabel, QWidget *parent = nullptr);

    QString symbolName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CompletionState m_state;
    std::optional<QColor> m_tint;
};

// The agenda of one widget: the header with title, date and add button, then the rows, the
// more row, or the message. Every element asks for its link through a signal; the view itself
// opens nothing and reads no file. Children are named "widget.header", "widget.add",
// "widget.row.<id>", "widget.complete.<id>", "widget.bar.<id>", "widget.more", "widget.message".
class AgendaWidgetView : public QWidget {
    Q_OBJECT

public:
    explicit AgendaWidgetView(QWidget *parent = nullptr);

    void present(const AgendaPresentation &presentation);

Q_SIGNALS:
    // A tap on the background, the header's title, the more row or the message.
    void calendarRequested();
    // A drag on the background: the window moves.
    void moveRequested();
    void newTaskRequested();
    void itemRequested(const talvor::WidgetTask &task);
    void completionRequested(const talvor::WidgetTask &task);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *header(const AgendaPresentation &presentation);
    QWidget *row(const AgendaRow &row, const QString &pendingLabel);
    QWidget *linkLabel(const QString &objectName, const QString &text, const QString &trailing);

    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    std::optional<QPoint> m_pressedAt;
};

} // namespace talvor
