/*
 * Keeps at most one settings window, with m_window deciding whether show() brings it forward or
 * builds it. eventFilter() watches for that window's Close event, clears the pointer and tells the
 * host, so the next show() starts from nothing.
 */
#include "shell/view/SettingsWindowController.h"

#include "shell/chrome/EmptyState.h"
#include "shell/model/ShellHost.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace talvor {

SettingsWindowController::SettingsWindowController(ShellHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    connect(&m_host, &ShellHost::settingsTitleChanged, this, [this] {
        if (m_window)
            m_window->setWindowTitle(m_host.settingsTitle());
    });
}

SettingsWindowController::~SettingsWindowController()
{
    // The window is created without a parent, so no parent widget deletes it. The pointer is null
    // after a close, and deleting null does nothing.
    delete m_window;
}

void SettingsWindowController::setContentFactory(ContentFactory factory)
{
    m_factory = std::move(factory);
}

QPoint SettingsWindowController::placement(const QRect &source, QSize size, const std::optional<QRect> &screenArea)
{
    QPoint origin(source.x() + (source.width() - size.width()) / 2, source.y() + (source.height() - size.height()) / 2);
    if (screenArea) {
        // A source 600 wide at x 1500 centres an 820 wide window at 1390; an area from 0 to 1920
        // pulls it back to 1100. The maximum is applied last, so a window larger than the area
        // keeps its top left corner visible. right() is the last column inside, hence the + 1.
        origin.setX(std::max(screenArea->left(), std::min(screenArea->right() + 1 - size.width(), origin.x())));
        origin.setY(std::max(screenArea->top(), std::min(screenArea->bottom() + 1 - size.height(), origin.y())));
    }
    return origin;
}

void SettingsWindowController::show(const QUuid &windowID, QWidget *source)
{
    if (source && source->window() != m_window)
        m_source = source->window();
    // An open window keeps the content and m_windowID of the request that built it, whichever main
    // window asks now.
    if (m_window) {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("shell.settingsWindow"));
    window->setWindowTitle(m_host.settingsTitle());
    window->setMinimumSize(minimumContentSize);
    window->resize(contentSize);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_factory ? m_factory(windowID) : standIn());
    window->installEventFilter(this);
    m_window = window;
    m_windowID = windowID;

    if (m_source) {
        const QScreen *screen = m_source->screen();
        const std::optional<QRect> area = screen ? std::optional(screen->availableGeometry()) : std::nullopt;
        window->move(placement(m_source->frameGeometry(), window->frameGeometry().size(), area));
    } else if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(primary->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void SettingsWindowController::close()
{
    if (m_window)
        m_window->close();
}

QWidget *SettingsWindowController::standIn() const
{
    auto *state = new EmptyState(QStringLiteral("gearshape"), m_host.settingsTitle());
    connect(&m_host, &ShellHost::settingsTitleChanged, state, [this, state] { state->setTitle(m_host.settingsTitle()); });
    return state;
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // This runs before the window handles the event. m_window is cleared before the host is told,
    // so code reacting to that finds no open window. The window is still receiving its event here,
    // so deletion waits for the event loop.
    if (watched == m_window && event->type() == QEvent::Close) {
        QWidget *closing = m_window;
        m_window = nullptr;
        m_windowID.reset();
        closing->deleteLater();
        m_host.setSettingsShown(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvor
