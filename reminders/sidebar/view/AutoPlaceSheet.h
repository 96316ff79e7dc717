#pragma once

#include "reminders/model/ReminderCalendar.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace talvor {

// The confirmation of the auto-place proposals: the reminders and where they would go, with
// Cancel (Escape) and Schedule (Return). It decides nothing; its buttons report the choice.
class AutoPlaceSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 380;

    explicit AutoPlaceSheet(const QList<ScheduleProposal> &proposals,
                            const CivilCalendar &calendar, QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *scheduleButton() const { return m_schedule; }
    // The start texts of the rows, in order.
    const QStringList &startTexts() const { return m_starts; }

Q_SIGNALS:
    void cancelled();
    void confirmed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_cancel;
    QPushButton *m_schedule;
    QStringList m_starts;
};

} // namespace talvor
