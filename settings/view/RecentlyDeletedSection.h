#pragma once

#include "notes/store/NoteTrashRecord.h"
#include "settings/model/RecentlyDeletedModel.h"
#include "store/deleted/DeletedItem.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvor {

// "RECENTLY DELETED": the rows of the section model, newest first, each with "Restore"; a copy
// whose earlier restore may have been interrupted offers "Already restored" and "Not restored"
// instead. "Clear" drops every copy after a confirmation. Showing the section prunes expired
// copies and refreshes the notes trash. Controls are named "settings.deleted.<what>".
class RecentlyDeletedSection : public QWidget {
    Q_OBJECT

public:
    // `openRemindersApp` opens the desktop's reminders application; `confirmClear` asks before
    // the copies are dropped (a message box when empty).
    RecentlyDeletedSection(RecentlyDeletedServices services, std::function<void()> openRemindersApp,
                           std::function<bool(QWidget *)> confirmClear = {}, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *noteRow(const NoteTrashRecord &record, QWidget *parent);
    QWidget *itemRow(const DeletedItem &item, QWidget *parent);
    void clear();

    RecentlyDeletedModel m_model;
    std::function<void()> m_openRemindersApp;
    std::function<bool(QWidget *)> m_confirmClear;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_rows = nullptr;
};

} // namespace talvor
