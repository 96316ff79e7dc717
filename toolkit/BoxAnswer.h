#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace talvor {

// The answer to a message box a coroutine waits for. A box that deletes itself on close takes
// the queued resume of its `finished` signal with it, so the awaiting coroutine would never
// go on: the box stays alive until its answer is taken and is deleted afterwards. When the box
// goes away unanswered (its window closed), the wait ends as well.
class BoxAnswer : public QObject {
    Q_OBJECT

public:
    // Opens `box` (which must not delete itself on close) and finishes with the role of the
    // button that answered it, `InvalidRole` when none did. The box is deleted afterwards.
    static QCoro::Task<QMessageBox::ButtonRole> ask(QMessageBox *box);

Q_SIGNALS:
    void settled();

private:
    explicit BoxAnswer(QMessageBox *box);

    QPointer<QMessageBox> m_box;
    QMessageBox::ButtonRole m_role = QMessageBox::InvalidRole;
};

} // namespace talvor
