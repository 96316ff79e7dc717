#pragma once

#include "planning/edittarget/EditTarget.h"
#include "toolkit/DropHighlight.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class InspectorForm;

// The guests of the inspector's copy: the invite field (Enter adds a checked address), the
// invite button (adds it and saves with invitations), and one row per guest with its answer
// and a remove button. The list is min(28 × n + 8, 176) px high and scrolls beyond six rows.
class GuestSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int maximumListHeight = 176;

    // A contact dropped on the section goes to `onContactDrop` (identifier, name); without it
    // every drop is refused and no frame shows.
    GuestSection(InspectorForm &form, std::function<void(const QString &, const QString &)> onContactDrop = {},
                 QWidget *parent = nullptr);

    // Shows the copy's guests again.
    void refresh();
    void setTint(const QColor &tint);
    QLineEdit *inviteField() const { return m_field; }

    static int listHeight(qsizetype guests);
    // The symbol and colour of a guest's answer.
    static QString statusSymbol(EditTarget::Invitee::Status status);

    // A drag over the section, as the drag events hand it on; `source` is the event's source,
    // set only for drags of this program. Entering: whether the section takes it (then framed
    // in green).
    bool enterDrag(const QMimeData &data, const QObject *source);
    // The drop, decoded strictly: only a contact is taken.
    bool drop(const QMimeData &data, const QObject *source);
    bool isDropTargeted() const { return m_dropHighlight.isShown(); }

Q_SIGNALS:
    void guestsChanged();
    // The invite button: the copy is ready to be saved with invitations.
    void inviteAndSaveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addTyped();

    InspectorForm &m_form;
    std::function<void(const QString &, const QString &)> m_onContactDrop;
    // The guests the rows show, so that other edits leave the rows alone.
    std::optional<QList<EditTarget::Invitee>> m_shown;
    DropHighlight m_dropHighlight {*this};
    QColor m_tint;
    QLineEdit *m_field = nullptr;
    QPushButton *m_invite = nullptr;
    QLabel *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace talvor
