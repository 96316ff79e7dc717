#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace talvor {

class AppSettings;
class ShellLabel;

struct TutorialServices {
    // Holds the stored tour progress; outlives the section.
    AppSettings &settings;
    // The main window the settings were opened from; none leaves both buttons disabled.
    std::optional<QUuid> window;
    // No editor, panel, recording or tour is up.
    std::function<bool()> idle;
    // Closes the settings window, as "Done" does.
    std::function<void()> close;
    // Calendar and reminder access are both full.
    std::function<bool()> accessGranted;
    std::function<void(bool resume, const QUuid &window)> startTour;
    std::function<void(const QUuid &window)> showWelcome;
};

// "ONBOARDING": "Repeat tour" (or "Resume tour" for a paused tour of this version) and "Open
// welcome screen", both closing the settings first; while something else is open they are
// disabled and a line says why. Owners call refresh when the idle state may have changed.
class TutorialSection : public QWidget {
    Q_OBJECT

public:
    explicit TutorialSection(TutorialServices services, QWidget *parent = nullptr);

    void refresh();

private:
    bool resumeWanted() const;
    bool enabled() const;
    void startTour();
    void openWelcome();

    TutorialServices m_services;
    QPushButton *m_tour;
    QPushButton *m_welcome;
    QWidget *m_busy;
};

} // namespace talvor
