/*
 * Hands out the two tool bar extension arrows as icons that hold a request instead of images, and
 * passes other standard icons straight to the base class. The engine's drawing, pixmap and size
 * calls go through `Source::icon()`, which asks the base style once and keeps the answer. Clones
 * of an engine share one `Source`, so what one copy obtained serves the others.
 */
#include "app/scenes/ExtensionButtonStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvor {
namespace {

// An icon of a style, asked of the style at the first use of its images.
class DeferredStyleIcon : public QIconEngine {
public:
    struct Source {
        // An icon can outlive its style. The pointer then reads null and the icon comes out empty,
        // with no call into a deleted style.
        QPointer<QStyle> style;
        QStyle::StandardPixmap which;
        QStyleOption option;
        std::optional<QIcon> made;

        const QIcon &icon()
        {
            // An empty answer is kept too, so the style is not asked again after it.
            if (!made)
                made = style ? style->standardIcon(which, &option) : QIcon();
            return *made;
        }
    };

    explicit DeferredStyleIcon(std::shared_ptr<Source> source) : m_source(std::move(source)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_source->icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source->icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_source->icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source->icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source->icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredStyleIcon(m_source); }

private:
    // Shared by the copies, so the images are read once.
    std::shared_ptr<Source> m_source;
};

} // namespace

QIcon ExtensionButtonStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // What the platform style reads of the option and the widget is the direction.
    QStyleOption kept;
    // The option's direction wins, then the widget's, then the application's: no option and a
    // right-to-left widget gives right-to-left. It is copied now because the caller's pointers
    // need not live until the first drawing.
    kept.direction = option ? option->direction : widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    // The source must ask the base style. This style would answer with another deferred icon,
    // whose first use would ask again without end.
    return QIcon(new DeferredStyleIcon(std::make_shared<DeferredStyleIcon::Source>(
        DeferredStyleIcon::Source{baseStyle(), icon, kept, std::nullopt})));
}

} // namespace talvor
