/*
 * Sends Ctrl+Z and Ctrl+T to a window with a line edit, a text edit and a button, and checks
 * whether the key acts on the text or asks for an application command. Each test gets a new window
 * from init, and signal spies count the requests.
 */
#include "app/scenes/AppCommands.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace talvor;

class AppCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_window = new QMainWindow;
        m_commands = new AppCommands(m_window);
        // An action's shortcut works only once the action belongs to a widget, here the window.
        m_window->addAction(m_commands->today());
        m_window->addAction(m_commands->restoreDeleted());
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        m_line = new QLineEdit;
        m_text = new QPlainTextEdit;
        m_button = new QPushButton(QStringLiteral("button"));
        layout->addWidget(m_line);
        layout->addWidget(m_text);
        layout->addWidget(m_button);
        m_window->setCentralWidget(content);
        m_window->show();
        // Shortcuts and keyboard focus need an active window, so init waits for it.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    // The central widget and its three controls are children of the window and go with it.
    void cleanup() { delete m_window; }

    void ctrlZUndoesTextWhileATextFieldHasFocus()
    {
        QSignalSpy restore(m_commands, &AppCommands::restoreDeletedRequested);
        m_line->setFocus();
        QTest::keyClicks(m_line, QStringLiteral("abc"));
        QTest::keyClick(m_line, Qt::Key_Z, Qt::ControlModifier);
        // The line edit takes the three letters typed in a row as one undo step, so a single
        // Ctrl+Z empties it.
        QCOMPARE(m_line->text(), QString());
        QCOMPARE(restore.size(), 0);

        m_text->setFocus();
        QTest::keyClicks(m_text, QStringLiteral("xyz"));
        QTest::keyClick(m_text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_text->toPlainText(), QString());
        QCOMPARE(restore.size(), 0);
    }

    void ctrlZRestoresDeletedElsewhere()
    {
        QSignalSpy restore(m_commands, &AppCommands::restoreDeletedRequested);
        m_button->setFocus();
        // A button has no undo of its own, so the key reaches the window's action.
        QTest::keyClick(m_button, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(restore.size(), 1);
    }

    void ctrlTAsksForTodayEvenFromATextField()
    {
        QSignalSpy today(m_commands, &AppCommands::todayRequested);
        m_line->setFocus();
        QTest::keyClick(m_line, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(today.size(), 1);
        // The field has focus but takes no "t" from the key.
        QCOMPARE(m_line->text(), QString());
    }

private:
    QMainWindow *m_window = nullptr;
    AppCommands *m_commands = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_button = nullptr;
};

TALVOR_TEST_MAIN(AppCommandsTest)
#include "tst_appcommands.moc"
