#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class ShellHost;

// The one settings window of the program. The first request creates it over the main window
// that asked, inside that screen's free area; later requests bring the same window forward.
// Its title follows the pane shown; closing it, however it happens, tells the application that
// settings are no longer shown, and the next request builds it afresh.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr QSize contentSize{820, 640};
    static constexpr QSize minimumContentSize{720, 520};

    // Builds the window's content (the settings panes) for the main window that asked; the
    // stand-in names the pane until the panes exist.
    using ContentFactory = std::function<QWidget *(const QUuid &windowID)>;

    // `host` outlives the controller.
    explicit SettingsWindowController(ShellHost &host, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    void setContentFactory(ContentFactory factory);

    // Shows the window for the main window `windowID`; `source` is the window that was active
    // when settings were asked for (ignored when it is the settings window itself).
    void show(const QUuid &windowID, QWidget *source);
    void close();

    QWidget *window() const { return m_window; }
    // The main window the open settings window was made for.
    std::optional<QUuid> windowID() const { return m_windowID; }

    // The origin of a `size` window centred over `source`, kept inside `screenArea` when the
    // source is on a screen; the screen area's corner when the window is larger than it.
    static QPoint placement(const QRect &source, QSize size, const std::optional<QRect> &screenArea);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *standIn() const;

    ShellHost &m_host;
    ContentFactory m_factory;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_source;
    std::optional<QUuid> m_windowID;
};

} // namespace talvor
