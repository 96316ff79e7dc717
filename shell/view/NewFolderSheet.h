#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvor {

// The sheet that names a new notes folder. Create waits for the notes model: on success the
// sheet closes, on failure it stays open with the typed name and the error under it.
class NewFolderSheet : public QWidget {
    Q_OBJECT

public:
    // Creates the folder; the error's text when it could not.
    using Creator = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

    NewFolderSheet(Creator creator, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The last failure, empty while none.
    QString errorText() const;

Q_SIGNALS:
    // Created, or cancelled: the sheet is to go.
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> create();
    void updateButtons();

    Creator m_creator;
    QLineEdit *m_name;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_create;
    bool m_creating = false;
};

} // namespace talvor
