#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

namespace talvor {

// A row as one button: a title at 13 px in up to two lines (elided past them) and, at the
// right, a time at 11 px in the secondary colour. It takes two lines only when the title does
// not fit beside the time.
class TimedTitleButton : public QAbstractButton {
    Q_OBJECT

public:
    TimedTitleButton(QString title, QString time, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    QFont timeFont() const;
    int lineHeight() const;
    int timeWidth() const;
    int titleWidth(int width) const;

    QString m_title;
    QString m_time;
};

} // namespace talvor
