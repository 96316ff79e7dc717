/*
 * Builds a fixed-size window around one entry view over the caller's draft; the constructor does
 * layout and placement, and present() can then be called repeatedly.
 */
#include "capture/view/QuickTaskWindow.h"

#include "core/LocalizedText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace talvor {

QuickTaskWindow::QuickTaskWindow(QuickTaskDraft &draft, QuickTaskEntryView::WritableLists lists, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("capture.quickTaskWindow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    m_entry = new QuickTaskEntryView(draft, std::move(lists), this);
    column->addWidget(m_entry);
    column->addStretch(1);
    setFixedSize(contentSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), contentSize);
        // On an available area of 1920 × 1040 at the origin, the top left corner lands near (780,
        // 405).
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void QuickTaskWindow::present()
{
    // Set at each showing, so a changed interface language reaches the title.
    setWindowTitle(localized(u"Новая задача", u"New task"));
    show();
    raise();
    activateWindow();
}

} // namespace talvor
