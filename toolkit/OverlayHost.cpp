#include "toolkit/OverlayHost.h"

#include <QResizeEvent>

namespace talvor {

OverlayHost::OverlayHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shell.overlayHost"));
}

void OverlayHost::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        if (content->parentWidget() != this) {
            content->setParent(this);
            content->show();
        }
        content->setGeometry(rect());
    }
    restack();
}

void OverlayHost::setLayer(Layer layer, QWidget *widget)
{
    if (QWidget *old = m_layers.value(layer); old != widget)
        delete old;
    m_layers.insert(layer, widget);
    if (widget) {
        // A layer made with the host as its parent keeps the visibility it chose itself.
        if (widget->parentWidget() != this)
            widget->setParent(this);
        widget->setGeometry(rect());
    }
    restack();
}

void OverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    for (const auto &widget : std::as_const(m_layers)) {
        if (widget)
            widget->setGeometry(rect());
    }
}

void OverlayHost::restack()
{
    if (m_content)
        m_content->lower();
    // QMap iterates in key order, the order of the layers from the bottom.
    for (const auto &widget : std::as_const(m_layers)) {
        if (widget)
            widget->raise();
    }
}

} // namespace talvor
