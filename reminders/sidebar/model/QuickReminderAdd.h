#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace talvor {

class NewReminderDrafts;
class RemindersViewModel;

// The new-reminder field of one list section: whether it is open, what is typed (kept in the
// drafts file until it is added, so a crash does not lose it), the save under way and, after a
// failed save, the field open again for another try.
class QuickReminderAdd : public QObject {
    Q_OBJECT

public:
    struct Services {
        RemindersViewModel &reminders;
        NewReminderDrafts &drafts;
    };

    // A text kept from the last run opens the field with it.
    QuickReminderAdd(Services services, QString sectionKey, std::optional<QString> listID,
                     QObject *parent = nullptr);

    bool isAdding() const { return m_adding; }
    bool isSaving() const { return m_saving; }
    const QString &text() const { return m_text; }
    void setListID(std::optional<QString> listID) { m_listID = std::move(listID); }

    // Opens the field; a text brought back from the last run stays, else it starts empty.
    void start();
    // What is typed, kept while the field is open.
    void setText(const QString &text);
    // Return, or a press outside any text field: a blank text closes the field, anything else is
    // added to the list (the text trimmed of spaces and tabs). A failed save leaves the field
    // open with its text and says retryWanted. Nothing while a save is under way.
    QCoro::Task<> commit();
    // Whether a press while the field is open commits it: any press but one in a text field.
    bool commitsOnPress(bool onTextInput) const { return m_adding && !m_saving && !onTextInput; }

Q_SIGNALS:
    void changed();
    // The save failed: the field wants the focus back.
    void retryWanted();

private:
    void close();

    Services m_services;
    QString m_sectionKey;
    std::optional<QString> m_listID;
    QString m_text;
    bool m_adding = false;
    bool m_saving = false;
};

} // namespace talvor
