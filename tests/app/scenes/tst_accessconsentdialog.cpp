/*
 * Answers the consent boxes for contacts, calendar events and reminders, once allowing and once
 * refusing, and checks the status returned and the question asked. waitForTask blocks until the
 * box is answered, so answerWith has to queue the click before the call that opens the box.
 */
#include "app/scenes/AccessConsentDialog.h"
#include "core/async/BlockingWait.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

using namespace talvor;

// Lets the test table hold a button role as a column.
Q_DECLARE_METATYPE(QMessageBox::ButtonRole)

class AccessConsentDialogTest : public QObject {
    Q_OBJECT

    // Answers the next consent box with the button of `role`, and notes its question.
    void answerWith(QMessageBox::ButtonRole role)
    {
        // The zero timer runs once events are processed, which happens while waitForTask waits
        // with the box open.
        QTimer::singleShot(0, this, [this, role] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible())
                    continue;
                // Read before the click, which may close the box.
                m_question = box->text();
                for (QAbstractButton *button : box->buttons()) {
                    if (box->buttonRole(button) == role)
                        button->click();
                }
            }
        });
    }

    // Overwritten by each box answered, so it is checked before the next answer is queued.
    QString m_question;

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QMessageBox::ButtonRole>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("allow") << QMessageBox::AcceptRole << true;
        QTest::newRow("don't allow") << QMessageBox::RejectRole << false;
    }

    void answers()
    {
        QFETCH(QMessageBox::ButtonRole, role);
        QFETCH(bool, allowed);

        answerWith(role);
        const ContactAccessAuthorizer contacts = AccessConsentDialog::contactsAuthorizer();
        QCOMPARE(waitForTask(contacts()),
                 allowed ? ContactAuthorizationStatus::FullAccess : ContactAuthorizationStatus::Denied);
        QVERIFY(m_question.contains(QStringLiteral("contacts")));

        CalendarAccessAuthorizer calendars;
        for (const EntityType type : {EntityType::Event, EntityType::Reminder}) {
            // One queued answer serves one round of boxes, so each type needs its own.
            answerWith(role);
            QCOMPARE(waitForTask(calendars.authorize(type)),
                     allowed ? AuthorizationStatus::FullAccess : AuthorizationStatus::Denied);
            QVERIFY(m_question.contains(type == EntityType::Event ? QStringLiteral("calendars")
                                                                  : QStringLiteral("reminders")));
        }
    }
};

TALVOR_TEST_MAIN(AccessConsentDialogTest)
#include "tst_accessconsentdialog.moc"
