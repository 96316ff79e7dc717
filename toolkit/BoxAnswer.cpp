#include "toolkit/BoxAnswer.h"

#include <QAbstractButton>

#include <QCoro/QCoroSignal>

#include <memory>

namespace talvor {

BoxAnswer::BoxAnswer(QMessageBox *box) : m_box(box)
{
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_box && m_box->clickedButton())
            m_role = m_box->buttonRole(m_box->clickedButton());
        Q_EMIT settled();
    });
    connect(box, &QObject::destroyed, this, &BoxAnswer::settled);
}

QCoro::Task<QMessageBox::ButtonRole> BoxAnswer::ask(QMessageBox *box)
{
    Q_ASSERT(!box->testAttribute(Qt::WA_DeleteOnClose));
    // The relay belongs to this wait alone: nothing else can delete it before the resume.
    const std::unique_ptr<BoxAnswer> answer(new BoxAnswer(box));
    box->open();
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    auto settled = qCoro(answer.get(), &BoxAnswer::settled);
    co_await settled;
    if (answer->m_box)
        answer->m_box->deleteLater();
    co_return answer->m_role;
}

} // namespace talvor
