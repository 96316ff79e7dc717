#pragma once

#include "core/CivilCalendar.h"
#include "reminders/board/model/BoardContent.h"
#include "reminders/board/model/BoardFilter.h"
#include "reminders/board/model/BoardMoveGate.h"

#include <QObject>
#include <QString>

#include <memory>

namespace talvor {

class AppSettings;
class DiagnosticsCenter;
class ListIconStore;
class RemindersViewModel;

// The state of the board workspace: the chosen filter (lost with the board) and the content,
// built again after every reload of the reminders and every change of the list order or of
// the board settings, never while painting. The column count and the lists hidden on the board
// are the settings'. Main thread only.
class BoardWorkspaceModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        RemindersViewModel &reminders;
        ListIconStore &listIcons;
        AppSettings &settings;
        DiagnosticsCenter &diagnostics;
        CivilCalendar calendar;
    };

    explicit BoardWorkspaceModel(Services services, QObject *parent = nullptr);

    RemindersViewModel &reminders() const { return m_services.reminders; }
    const BoardContent &content() const { return m_content; }
    // The day bounds now.
    BoardDays days() const;
    const CivilCalendar &calendar() const { return m_services.calendar; }
    // Shared by the board's columns.
    const std::shared_ptr<BoardMoveGate> &moves() const { return m_moves; }

    BoardFilter filter() const { return m_filter; }
    // The chosen chip again returns to All.
    void selectFilter(BoardFilter filter);
    // The user left the board: it shows everything again when it comes back.
    void leave();
    qsizetype count(BoardFilter filter) const { return m_content.count(filter, days()); }
    // Every open reminder, also of lists hidden on the board and without a list.
    qsizetype openCount() const;

    int columnSetting() const;
    void setColumnSetting(int count);
    int visibleColumns() const { return visibleColumnCount(m_content.columns().size(), columnSetting()); }
    bool isShownOnBoard(const QString &listID) const;
    void toggleListOnBoard(const QString &listID);

    // The board came on screen.
    void recordOpened();

Q_SIGNALS:
    void contentChanged();
    void filterChanged();

private:
    void rebuild();

    Services m_services;
    BoardContent m_content;
    BoardFilter m_filter = BoardFilter::All;
    std::shared_ptr<BoardMoveGate> m_moves = std::make_shared<BoardMoveGate>();
};

} // namespace talvor
