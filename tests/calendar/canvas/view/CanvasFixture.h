#pragma once

#include "calendar/canvas/view/CalendarCanvasView.h"
#include "platform/eventstore/CalendarQColor.h"
#include "shell/model/ToastCenter.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/PopoverLayer.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace talvor::test {

// The calendar screen in a window over a small calendar tree: the week from Saturday
// 1 March 2025 (the fixture's today, 13:00 in Berlin) holds a morning standup, two
// overlapping meetings, an event over midnight, a placed reminder, a three-day all-day trip
// and a one-day holiday in a second calendar, and a busy Thursday for the month view.
struct CanvasFixture {
    CalendarScreen screen;
    ToastCenter toasts{screen.tree.clock()};
    QList<EditTarget> opened;
    QStringList deleted;
    int sidebarToggles = 0;
    std::unique_ptr<QWidget> window;
    CalendarCanvasView *canvas = nullptr;
    // Given to the canvas when set before it is shown.
    SlotPickerModel *slotPicker = nullptr;
    int slotProposalShown = 0;

    CanvasFixture()
    {
        StoreCalendar work = StoreCalendar::create(EntityType::Event, screen.tree.calendar().source);
        work.title = QStringLiteral("Work");
        work.color = calendarColor(QColor(52, 120, 246));
        if (!screen.tree.store().saveCalendar(work))
            qFatal("cannot create a calendar");
        StoreCalendar home = StoreCalendar::create(EntityType::Event, screen.tree.calendar().source);
        home.title = QStringLiteral("Home");
        home.color = calendarColor(QColor(88, 190, 98));
        if (!screen.tree.store().saveCalendar(home))
            qFatal("cannot create a calendar");

        screen.putEvent(QStringLiteral("Standup"), local(2025, 3, 1, 9, 30), local(2025, 3, 1, 10), work);
        screen.putEvent(QStringLiteral("Design review"), local(2025, 3, 1, 11), local(2025, 3, 1, 12, 30), work);
        screen.putEvent(QStringLiteral("Lunch with Sam"), local(2025, 3, 1, 12), local(2025, 3, 1, 13), home);
        screen.putEvent(QStringLiteral("Night train"), local(2025, 3, 2, 22), local(2025, 3, 3, 2), home);
        screen.putEvent(QStringLiteral("Planning"), local(2025, 3, 4, 14), local(2025, 3, 4, 15, 30), work);
        for (int hour = 8; hour < 13; ++hour)
            screen.putEvent(QStringLiteral("Call %1").arg(hour), local(2025, 3, 6, hour), local(2025, 3, 6, hour, 45),
                            work);
        putAllDay(QStringLiteral("Conference"), u"20250303", u"20250306", work);
        putAllDay(QStringLiteral("Holiday"), u"20250301", u"20250302", home);
        screen.putReminder(QStringLiteral("Send the report"), local(2025, 3, 1, 15));
    }

    void putAllDay(const QString &title, QStringView from, QStringView to, const StoreCalendar &calendar,
                   const QString &moreLines = {})
    {
        screen.tree.put(calendar, title + QStringLiteral(".ics"),
                        GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                                                                     "DTSTART;VALUE=DATE:%2\nDTEND;VALUE=DATE:%3\n"
                                                                     "SUMMARY:%1\n%4END:VEVENT")
                                                          .arg(title, from, to, moreLines)}));
    }

    CanvasHooks hooks()
    {
        CanvasHooks hooks;
        hooks.openEditor = [this](const EditTarget &target) { opened.append(target); };
        hooks.deleteItem = [this](const PlannedItem &item) { deleted.append(item.title()); };
        hooks.toggleSidebar = [this] { ++sidebarToggles; };
        hooks.showSlotProposal = [this] { ++slotProposalShown; };
        return hooks;
    }

    // Shows the canvas in a window of `size` and waits for its first reload.
    CalendarCanvasView &show(QSize size = QSize(1100, 760))
    {
        make(size);
        return present(size);
    }

    // The canvas in a window of `size`, not shown yet.
    CalendarCanvasView &make(QSize size = QSize(1100, 760))
    {
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QStringLiteral("en_US")));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        CalendarCanvasServices services{screen.model, screen.tree.clock(), &toasts, &screen.travelTimes, hooks(), {}};
        services.slotPicker = slotPicker;
        canvas = new CalendarCanvasView(std::move(services), window.get());
        layout->addWidget(canvas);
        window->resize(size);
        return *canvas;
    }

    // The canvas beside a 240 px sidebar in the window's overlay host, its popovers in the
    // host's popover layer, as a main window holds it.
    CalendarCanvasView &showInOverlayHost(QSize size = QSize(1100, 760))
    {
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QStringLiteral("en_US")));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *host = new OverlayHost(window.get());
        layout->addWidget(host);
        auto *content = new QWidget(host);
        auto *columns = new QHBoxLayout(content);
        columns->setContentsMargins(0, 0, 0, 0);
        auto *sidebar = new QWidget(content);
        sidebar->setObjectName(QStringLiteral("sidebar"));
        sidebar->setFixedWidth(240);
        columns->addWidget(sidebar);
        CalendarCanvasServices services{screen.model, screen.tree.clock(), &toasts, &screen.travelTimes, hooks(), {}};
        auto *popovers = new PopoverLayer(host);
        host->setLayer(OverlayHost::Layer::Popovers, popovers);
        services.overlay = popovers;
        canvas = new CalendarCanvasView(std::move(services), content);
        columns->addWidget(canvas, 1);
        host->setContent(content);
        return present(size);
    }

    CalendarCanvasView &present(QSize size)
    {
        window->resize(size);
        const int tick = screen.model.reloadTick();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        waitForReload(tick);
        return *canvas;
    }

    // Waits for the reload after `tickBefore` and for the window to settle, so a picture taken
    // then shows the same pixels every run.
    void waitForReload(int tickBefore)
    {
        if (!QTest::qWaitFor([&] { return screen.model.reloadTick() != tickBefore; }, 5000))
            qFatal("the calendar did not reload");
        settle();
    }

    // Waits until no layout request is left posted and a whole pass over the window's layouts
    // finds none to redo: a reload changes texts and items, and each layout redone may ask its
    // parent's again.
    void settle()
    {
        const auto settled = [this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bool redone = false;
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                if (QLayout *layout = widget->layout(); layout && layout->activate())
                    redone = true;
            }
            if (QLayout *layout = window->layout(); layout && layout->activate())
                redone = true;
            return !redone;
        };
        if (!QTest::qWaitFor(settled, 5000))
            qFatal("the window's layouts did not settle");
        QCoreApplication::processEvents();
    }
};

} // namespace talvor::test
