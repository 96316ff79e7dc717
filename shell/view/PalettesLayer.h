#pragma once

#include "platform/keys/PhysicalShortcutKey.h"
#include "shell/model/ShellHost.h"
#include "toolkit/GlassModal.h"
#include "shell/view/NewFolderSheet.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace talvor {

class Motion;
class WorkspaceShortcutMonitor;

// The one place that shows the main window's palettes: each is shown exactly while its flag
// of the application asks for it, in a glass modal stacked in the palettes' order, and every
// opening builds it afresh; closing or dismissing it clears the flag. The layer also carries
// the window's shortcut keys and turns them into the application's operations. Palettes whose
// views are not built yet show their name and a Close button.
class PalettesLayer : public QWidget {
    Q_OBJECT

public:
    using Palette = ShellHost::Palette;
    // Builds a palette's content for one opening; `close` clears its flag.
    using ContentFactory = std::function<QWidget *(std::function<void()> close)>;

    // `host` and `motion` outlive the layer.
    PalettesLayer(ShellHost &host, Motion &motion, QWidget *parent = nullptr);

    void setContentFactory(Palette palette, ContentFactory factory);
    // The new-folder sheet creates folders with it.
    void setFolderCreator(NewFolderSheet::Creator create);

    // The open palette's modal, null while it is closed.
    GlassModal *modal(Palette palette) const { return m_modals.value(palette); }
    WorkspaceShortcutMonitor &shortcuts() const { return *m_shortcuts; }

    // The palette's name, as its stand-in shows it.
    static QString title(Palette palette);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(Palette palette);
    void perform(PhysicalShortcutKey::Action action);
    QWidget *buildContent(Palette palette);
    QWidget *standIn(Palette palette);

    ShellHost &m_host;
    Motion &m_motion;
    QHash<Palette, ContentFactory> m_factories;
    NewFolderSheet::Creator m_folderCreator;
    QHash<Palette, QPointer<GlassModal>> m_modals;
    WorkspaceShortcutMonitor *m_shortcuts;
};

} // namespace talvor
