#pragma once

#include "reminders/sidebar/view/RemindersSidebarView.h"
#include "shell/model/RowFrameRegistry.h"
#include "toolkit/Motion.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"

#include <QApplication>

#include <memory>

namespace talvor::test {

// The sidebar view over the sidebar fixture, in a window of its own.
struct SidebarViewFixture {
    SidebarFixture f;
    RowFrameRegistry rowFrames;
    RowFrameRegistry headerFrames;
    Motion motion;
    QUuid windowID = QUuid::createUuid();
    int closes = 0;
    std::unique_ptr<QWidget> window;
    // Stands for the window's overlay host, over the sidebar; of no size (so that it takes no
    // clicks) until a test gives it the window's.
    QWidget *overlay = nullptr;
    RemindersSidebarView *view = nullptr;

    SidebarViewFixture() { motion.setReduceMotion(true); }

    RemindersSidebarView &show(QSize size = QSize(290, 640))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        overlay = new QWidget;
        view = new RemindersSidebarView({f.r.reminders(), f.calendar, f.listIcons, f.links, f.host, f.r.toastCenter,
                                         rowFrames, headerFrames, motion, windowID, [this] { ++closes; }, overlay},
                                        window.get());
        view->setGeometry(window->rect());
        overlay->setParent(window.get());
        overlay->setGeometry(QRect());
        window->show();
        QApplication::processEvents();
        return *view;
    }
};

} // namespace talvor::test
