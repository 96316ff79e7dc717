#pragma once

#include <QWidget>

#include <functional>

namespace talvor {

class ContactEditor;
class ContactsService;

// The sheet that shows one contact in its editor, with a close button (also Escape). Fixed at
// 460 × 560. Showing another contact gives it a fresh editor.
class ContactCardSheet : public QWidget {
    Q_OBJECT

public:
    // `service` outlives the sheet; `dismiss` closes it.
    ContactCardSheet(ContactsService &service, QString contactIdentifier, std::function<void()> dismiss,
                     QWidget *parent = nullptr);

    const QString &contactIdentifier() const { return m_contactIdentifier; }
    void setContactIdentifier(const QString &contactIdentifier);
    ContactEditor *editor() const { return m_editor; }

protected:
    // Escape, also from a field of the editor, closes the sheet as the close button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    ContactsService &m_service;
    QString m_contactIdentifier;
    const std::function<void()> m_dismiss;
    ContactEditor *m_editor = nullptr;
};

} // namespace talvor
