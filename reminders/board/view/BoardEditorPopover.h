#pragma once

#include "reminders/board/model/BoardCard.h"
#include "reminders/board/model/BoardCardEditor.h"
#include "reminders/model/ReminderRowData.h"
#include "reminders/sidebar/view/InlineReminderEditorView.h"
#include "toolkit/Popover.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace talvor {

class BoardCardView;

// The card editor of the board in a popover beside its card. The popover follows the
// reminder while reloads build its card anew and closes when the card leaves the board or
// the user dismisses it; closing finishes the edit (the draft is saved at once). At most
// one editor is open. Main thread only.
class BoardEditorPopover : public QObject {
    Q_OBJECT

public:
    // The board's models and its gate of moves, as its cards have them.
    using Services = BoardCardActions::Services;

    // The popover lies on `overlay`, a widget covering the window.
    BoardEditorPopover(Services services, QWidget &overlay, QObject *parent = nullptr);
    ~BoardEditorPopover() override;

    // Opens the editor of the card's reminder; the open one of another reminder closes first.
    void open(BoardCardView *card, const QColor &listColor);
    // Builds the cards again through `rebuild`; the popover then moves to the reminder's new
    // card, which gives the editor its fresh row, with the typing going on where it was, or
    // closes when there is none.
    void rebuildCards(const std::function<void()> &rebuild,
                      const std::function<BoardCardView *(const QString &rowID)> &cardOf);
    // Closes and finishes the edit.
    void close();

    bool isOpen() const;
    BoardCardEditor *editor() const;
    InlineReminderEditorView *form() const;
    Popover *popover() const;

private:
    void finish();

    Services m_services;
    QPointer<Popover> m_popover;
    QPointer<InlineReminderEditorView> m_form;
    QPointer<BoardCardEditor> m_editor;
    QString m_rowID;
};

} // namespace talvor
