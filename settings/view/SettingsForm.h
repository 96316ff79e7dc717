#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace talvor {

class ShellLabel;

// A pane's grouped form: sections one under another, each a header in capitals (or none) over a
// rounded, lightly tinted group of rows.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // Adds a section holding `content`; an empty header adds none. Returns the group.
    QWidget *addSection(const QString &header, QWidget *content, const QString &name = QString());
    // Adds `block` between the sections as it is, without a header or a group around it.
    void addBlock(QWidget *block);
};

// A rounded group of rows, tinted with the text colour at a low opacity.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroup(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A note under a control: size 11, secondary colour, wrapping.
ShellLabel *settingsNote(const QString &text, QWidget *parent, int pixelSize = 11);
// A push button titled `text` whose object name is `name`.
QPushButton *settingsButton(const QString &text, const QString &name, QWidget *parent);

// A modal confirmation titled `title` (with `message` under it when given) offering
// `destructive` and "Cancel"; whether the destructive choice was made.
bool confirmDestructive(QWidget *parent, const QString &title, const QString &message, const QString &destructive);

// "Have a question or technical problem? Describe it at <address>.", wrapping.
ShellLabel *supportSentence(const QString &address, QWidget *parent, int pixelSize = 11);
// A link titled `address` that starts a mail to it with the subject "Talvor".
ShellLabel *supportMailLink(const QString &address, QWidget *parent, int pixelSize = 11);

} // namespace talvor
