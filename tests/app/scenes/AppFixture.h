#pragma once

#include "app/scenes/TalvorApp.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/app/EnvironmentFixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <QApplication>
#include <QWidget>

namespace talvor::test {

using namespace Qt::StringLiterals;

// How an allowed quit ends: counted only, or also the event loop's own quit (which closes the
// windows and ends a running `QCoreApplication::exec`).
enum class QuitEnd { Counted, EventLoop };

// The application over a world of the test's own; its quits are counted, and carried out only
// when the test asks.
struct Application {
    QuitEnd quitEnd;
    EnvironmentFixture world;
    SingleInstance instance{u"talvor"_s, QString()};
    int quits = 0;
    TalvorApp app{instance, world.options(), [this] {
                      ++quits;
                      if (quitEnd == QuitEnd::EventLoop)
                          QCoreApplication::quit();
                  }};

    explicit Application(AuthorizationStatus access = AuthorizationStatus::NotDetermined,
                         QuitEnd end = QuitEnd::Counted)
        : quitEnd(end), world(access)
    {
        if (!QTest::qWaitForWindowExposed(&app.mainWindow()) || !QTest::qWaitFor([this] { return app.launched(); }))
            qFatal("the main window did not start");
    }

    // Note edits that cannot be saved, and "Back to editing" in the alert.
    void keepSomethingUnsaved(bool &alerted)
    {
        QuitGuard &guard = app.delegate().quitGuard();
        guard.setNoteEditsFlush([]() -> QCoro::Task<bool> { co_return false; });
        guard.setAlertPresenter([&alerted](const UnsavedChangesAlert &) {
            alerted = true;
            return UnsavedChangesAlert::Choice::BackToEditing;
        });
    }

    QPushButton *welcomeStart() { return app.mainWindow().findChild<QPushButton *>(u"shell.welcome.start"_s); }

    // The canvas header's button `part` ("sidebar", "notes") of the layout shown, null while
    // the header does not offer it.
    QAbstractButton *headerButton(const QString &part)
    {
        for (const QString &layout : {u"full"_s, u"compact"_s}) {
            auto *button = app.mainWindow().findChild<QAbstractButton *>(u"calendar.header.%1.%2"_s.arg(layout, part));
            if (button && button->isVisible())
                return button;
        }
        return nullptr;
    }
};

// The settings window while it is shown; null otherwise.
inline QWidget *shownSettingsWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("shell.settingsWindow") && top->isVisible())
            return top;
    return nullptr;
}

} // namespace talvor::test
