#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;

namespace talvor {

class DefaultCalendarChoice;
class GeneralPreferences;

// The language, theme and dictation pickers and the start-at-login switch, written straight
// through to their owners. Its controls are "settings.general.<control>".
class GeneralPreferencesSection : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the section.
    explicit GeneralPreferencesSection(GeneralPreferences &model, QWidget *parent = nullptr);

private:
    void refresh();

    GeneralPreferences &m_model;
    QFormLayout *m_form;
    QComboBox *m_language;
    QComboBox *m_theme;
    QComboBox *m_dictation;
    QCheckBox *m_launch;
};

// "Create new events in": the system default or one writable calendar, each with its colour.
class DefaultCalendarSection : public QWidget {
    Q_OBJECT

public:
    // Owns `choice`.
    explicit DefaultCalendarSection(std::unique_ptr<DefaultCalendarChoice> choice, QWidget *parent = nullptr);
    ~DefaultCalendarSection() override;

private:
    std::unique_ptr<DefaultCalendarChoice> m_choice;
    QComboBox *m_picker;
};

// "Privacy Policy", "Third-Party Notices" and "Terms of Use", each opening its installed
// document, and the deletion of the derived notes search index when `clearNotesIndex` is given.
class LegalSection : public QWidget {
    Q_OBJECT

public:
    // `openDocument` is handed the document's name and extension.
    LegalSection(std::function<void(const QString &name, const QString &extension)> openDocument,
                 std::function<void()> clearNotesIndex, QWidget *parent = nullptr);
};

} // namespace talvor
