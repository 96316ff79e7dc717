#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

namespace talvor {

// The content of a main window with its overlay layers stacked over it. Every layer covers
// the whole host and takes the mouse only where it draws something that takes it: a layer
// that only shows (drag ghosts, toasts) is transparent for the mouse, one with an open modal
// or popover takes it while that is open and hides otherwise. Layers are kept in a fixed
// order, from the bottom: drag ghosts, the floating editor, the views' popovers and sheets,
// the palettes, the meeting transcription panel with its indicators, toasts, onboarding
// popovers.
class OverlayHost : public QWidget {
    Q_OBJECT

public:
    enum class Layer { DragGhosts, EditorModal, Popovers, Palettes, Transcription, Toasts, Onboarding };
    Q_ENUM(Layer)

    explicit OverlayHost(QWidget *parent = nullptr);

    // The window's content, below every layer; the host takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Puts `widget` into its layer's place, replacing an earlier widget of that layer (which
    // is deleted); the host takes ownership and keeps it as large as itself. A layer shows and
    // hides itself; one given another parent is hidden until it does.
    void setLayer(Layer layer, QWidget *widget);
    QWidget *layer(Layer layer) const { return m_layers.value(layer); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restack();

    QPointer<QWidget> m_content;
    QMap<Layer, QPointer<QWidget>> m_layers;
};

} // namespace talvor
