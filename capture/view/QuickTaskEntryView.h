#pragma once

#include "capture/model/QuickTaskDraft.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;

namespace talvor {

class ShellLabel;
class SymbolButton;

// The one-line task field of the tray panel and the quick task window, over the one shared
// draft: the title with its add button (a spinner while saving), the list ("Default" first)
// and the due date, and the status line. Return or the button saves. Each showing reads the
// reminder access and the lists again and puts the focus into the field. Dates follow the
// interface language.
class QuickTaskEntryView : public QWidget {
    Q_OBJECT

public:
    // The writable reminder lists, in the store's order.
    using WritableLists = std::function<QList<StoreCalendar>()>;

    // `draft` outlives the view.
    QuickTaskEntryView(QuickTaskDraft &draft, WritableLists lists, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QComboBox *listPicker() const { return m_list; }
    ShellLabel *status() const { return m_status; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillLists();
    void refresh();

    QuickTaskDraft &m_draft;
    WritableLists m_lists;
    bool m_refreshing = false;
    QLineEdit *m_field;
    SymbolButton *m_add;
    QWidget *m_spinner;
    QComboBox *m_list;
    QCheckBox *m_hasDue;
    QDateTimeEdit *m_due;
    ShellLabel *m_status;
};

} // namespace talvor
