/*
 * Wraps content built on demand in a frameless popup and places it near a point on the screen. The
 * content is made once and then kept.
 */
#include "app/scenes/MenuBarPanel.h"

#include "localization/Localization.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace talvor {

MenuBarPanel::MenuBarPanel(std::function<QWidget *()> makeContent, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_makeContent(std::move(makeContent))
{
    setObjectName(QStringLiteral("menuBarPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    followLanguage();
    connect(&Localization::shared(), &Localization::languageChanged, this, &MenuBarPanel::followLanguage);
}

QWidget *MenuBarPanel::content()
{
    if (!m_content) {
        m_content = m_makeContent();
        layout()->addWidget(m_content);
    }
    return m_content;
}

void MenuBarPanel::popUp(const QPoint &anchor)
{
    // The content has to be in the layout before the panel is measured, as the placement below
    // uses its size.
    content();
    adjustSize();
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor, size());
    QRect frame(anchor - QPoint(width() / 2, 0), size());
    frame.moveRight(qMin(frame.right(), available.right()));
    // The left edge is settled last, so a panel wider than the screen loses its right side.
    frame.moveLeft(qMax(frame.left(), available.left()));
    // With no room below, the panel opens upwards from the anchor.
    if (frame.bottom() > available.bottom())
        frame.moveBottom(anchor.y());
    frame.moveTop(qMax(frame.top(), available.top()));
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
}

void MenuBarPanel::followLanguage()
{
    setLocale(Localization::shared().locale());
}

} // namespace talvor
