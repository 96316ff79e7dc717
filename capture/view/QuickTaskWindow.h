#pragma once

#include "capture/view/QuickTaskEntryView.h"

#include <QWidget>

namespace talvor {

// The small window of the quick task entry that a "new-task" link opens: 360 × 230, closable
// but neither resizable nor minimisable, centred once when made. Closing only hides it; the
// next link shows the same window where the user left it.
class QuickTaskWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{360, 230};

    // `draft` outlives the window.
    QuickTaskWindow(QuickTaskDraft &draft, QuickTaskEntryView::WritableLists lists, QWidget *parent = nullptr);

    QuickTaskEntryView *entry() const { return m_entry; }
    // Titles the window in the interface language and brings it to the front, focused.
    void present();

private:
    QuickTaskEntryView *m_entry;
};

} // namespace talvor
