#pragma once

#include <QWidget>

#include <functional>

namespace talvor {

// "SHARED CALENDARS" and "REMINDER LISTS": sharing happens where the calendar account lives,
// not here; each section explains how and offers to open the desktop's calendar application.
class SharingPane : public QWidget {
    Q_OBJECT

public:
    // `openCalendarApp` opens the desktop's calendar application; its result is not looked at.
    explicit SharingPane(std::function<void()> openCalendarApp, QWidget *parent = nullptr);
};

// "Technical support": where to write, and a link that starts a mail to the support address
// with the subject "Talvor". Without an address it says that none is configured.
class SupportSection : public QWidget {
    Q_OBJECT

public:
    explicit SupportSection(const QString &address, QWidget *parent = nullptr);
};

} // namespace talvor
