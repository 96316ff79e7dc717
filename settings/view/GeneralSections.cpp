/*
 * Provides three settings sections that link widgets to models or callbacks.
 * GeneralPreferencesSection works in a loop: a user's choice goes to a setter of
 * GeneralPreferences, and its changed signal brings back refresh, which rewrites texts, options
 * and selections from the model. DefaultCalendarSection reads its options once and afterwards only
 * reports choices. LegalSection holds no model and just forwards clicks to the functions it was
 * given.
 */
#include "settings/view/GeneralSections.h"

#include "core/LocalizedText.h"
#include "settings/model/DefaultCalendarChoice.h"
#include "settings/model/GeneralPreferences.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// Refills a picker and selects the current value. The enum value is stored as an int in the item
// data, and the activated handlers cast it back, so option order carries no meaning. The blocker
// silences the index changes that clear and addItem cause.
template <typename T>
void fill(QComboBox *box, const QList<GeneralPreferences::Option<T>> &options, T current)
{
    const QSignalBlocker quiet(box);
    box->clear();
    for (const auto &option : options) {
        box->addItem(option.title, int(option.value));
        if (option.value == current)
            box->setCurrentIndex(box->count() - 1);
    }
}

QComboBox *picker(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(200);
    return box;
}

// A round dot of the calendar's colour; grey for a calendar without one.
QIcon dot(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.isValid() ? color : QColor(142, 142, 147));
    // A circle 8 pixels wide in a 16 pixel pixmap, leaving 4 transparent pixels on each side.
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return QIcon(pixmap);
}

} // namespace

GeneralPreferencesSection::GeneralPreferencesSection(GeneralPreferences &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_form(new QFormLayout(this)), m_language(picker(u"settings.general.language"_s, this)),
      m_theme(picker(u"settings.general.theme"_s, this)), m_dictation(picker(u"settings.general.dictation"_s, this)),
      m_launch(new QCheckBox(this))
{
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_form->setHorizontalSpacing(24);
    m_form->setVerticalSpacing(10);
    // The labels are empty here because refresh writes their texts, so a change of the interface
    // language renames the rows without rebuilding the form.
    m_form->addRow(new QLabel(this), m_language);
    m_form->addRow(new QLabel(this), m_theme);
    m_form->addRow(new QLabel(this), m_dictation);
    m_launch->setObjectName(u"settings.general.launchAtLogin"_s);
    m_form->addRow(m_launch);

    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_model.setLanguage(Localization::Language(m_language->itemData(index).toInt())); });
    connect(m_theme, &QComboBox::activated, this,
            [this](int index) { m_model.setTheme(AppSettings::Theme(m_theme->itemData(index).toInt())); });
    connect(m_dictation, &QComboBox::activated, this, [this](int index) {
        m_model.setDictationLanguage(AppSettings::DictationLanguage(m_dictation->itemData(index).toInt()));
    });
    // Unlike activated on the pickers, toggled also fires when code changes the box, so refresh
    // has to block signals around setChecked.
    connect(m_launch, &QCheckBox::toggled, this, [this](bool on) { m_model.setLaunchAtLogin(on); });
    connect(&m_model, &GeneralPreferences::changed, this, &GeneralPreferencesSection::refresh);
    refresh();
}

void GeneralPreferencesSection::refresh()
{
    // The casts rely on the constructor having added these rows with a QLabel; a row with another
    // kind of label widget would break them.
    static_cast<QLabel *>(m_form->labelForField(m_language))->setText(localized(u"Язык", u"Language"));
    static_cast<QLabel *>(m_form->labelForField(m_theme))->setText(localized(u"Тема", u"Theme"));
    static_cast<QLabel *>(m_form->labelForField(m_dictation))->setText(localized(u"Язык диктовки", u"Dictation language"));
    // The options are fetched again each time, not only the selection, because their titles may
    // change along with the language.
    fill(m_language, m_model.languageOptions(), m_model.language());
    fill(m_theme, m_model.themeOptions(), m_model.theme());
    fill(m_dictation, m_model.dictationOptions(), m_model.dictationLanguage());
    // Without the blocker, taking the state over from the model would call setLaunchAtLogin again
    // from inside its own change notice.
    const QSignalBlocker quiet(m_launch);
    m_launch->setText(localized(u"Запускать при входе в систему", u"Launch at login"));
    m_launch->setChecked(m_model.launchAtLogin());
}

DefaultCalendarSection::DefaultCalendarSection(std::unique_ptr<DefaultCalendarChoice> choice, QWidget *parent)
    : QWidget(parent), m_choice(std::move(choice)), m_picker(picker(u"settings.defaultCalendar"_s, this))
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setHorizontalSpacing(24);
    // Every option adds exactly one entry, in order, so a picker index is also an option index.
    // currentIndex and choose depend on that: skipping or sorting entries here would select the
    // wrong calendar. An option without an identifier gets no colour dot.
    for (const DefaultCalendarChoice::Option &option : m_choice->options()) {
        if (option.identifier)
            m_picker->addItem(dot(option.color), option.title);
        else
            m_picker->addItem(option.title);
    }
    m_picker->setCurrentIndex(m_choice->currentIndex());
    form->addRow(localized(u"Новые события создавать в", u"Create new events in"), m_picker);
    connect(m_picker, &QComboBox::activated, this, [this](int index) { m_choice->choose(index); });
}

// Defined here, where DefaultCalendarChoice is a complete type, which unique_ptr needs in order to
// delete it.
DefaultCalendarSection::~DefaultCalendarSection() = default;

LegalSection::LegalSection(std::function<void(const QString &, const QString &)> openDocument,
                           std::function<void()> clearNotesIndex, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Each click handler gets its own copy of openDocument, since the parameter is gone once the
    // constructor returns. The name serves twice: "PrivacyPolicy" names the button
    // "settings.legal.PrivacyPolicy" and is passed on with the extension "html".
    const auto documentButton = [this, openDocument](const QString &title, const QString &name, const QString &extension) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(u"settings.legal."_s + name);
        connect(button, &QPushButton::clicked, this, [openDocument, name, extension] {
            if (openDocument)
                openDocument(name, extension);
        });
        return button;
    };
    auto *first = new QHBoxLayout();
    first->setSpacing(10);
    first->addWidget(documentButton(localized(u"Политика конфиденциальности", u"Privacy Policy"), u"PrivacyPolicy"_s, u"html"_s));
    first->addWidget(documentButton(localized(u"Лицензии третьих сторон", u"Third-Party Notices"), u"ThirdPartyNotices"_s, u"txt"_s));
    first->addStretch(1);
    column->addLayout(first);
    column->addWidget(documentButton(localized(u"Условия использования", u"Terms of Use"), u"TermsOfUse"_s, u"html"_s), 0,
                      Qt::AlignLeft);
    // Without this function the button and its note are left out altogether, whereas the document
    // buttons are always shown and do nothing when openDocument is empty.
    if (clearNotesIndex) {
        auto *clear = new QPushButton(localized(u"Удалить локальный индекс заметок", u"Delete local Notes search index"), this);
        clear->setObjectName(u"settings.legal.clearNotesIndex"_s);
        connect(clear, &QPushButton::clicked, this, [clearNotesIndex] { clearNotesIndex(); });
        column->addWidget(clear, 0, Qt::AlignLeft);
        column->addWidget(settingsNote(localized(u"Удаляет только производный кэш поиска. Локальные заметки Talvor не изменяются.",
                                                 u"Deletes only the derived search cache. Your local Talvor notes are not changed."),
                                       this));
    }
}

} // namespace talvor
