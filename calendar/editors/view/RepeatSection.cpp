/*
 * Edits the repeat rule of the form's copy through a menu, an interval field and an optional end
 * date. Each control writes its value to the InspectorForm and then emits edited, naming the field
 * being typed in or null for a choice. In the other direction, refresh reads the form's copy back
 * into the controls with their signals blocked, so the two directions do not feed each other. When
 * the rule cannot be edited, the constructor builds just a refusal text and refresh has nothing to
 * do.
 */
#include "calendar/editors/view/RepeatSection.h"

#include "calendar/editors/session/InspectorForm.h"
#include "calendar/editors/view/InspectorStyle.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace talvor {
namespace {

using RecurrenceFreq = EditTarget::RecurrenceFreq;

// The order here is the order of the menu rows; the rows are looked up by their stored value, not
// by position.
constexpr RecurrenceFreq repeatChoices[] = {RecurrenceFreq::None, RecurrenceFreq::Daily, RecurrenceFreq::EveryN,
                                            RecurrenceFreq::Weekly, RecurrenceFreq::Monthly};

} // namespace

RepeatSection::RepeatSection(InspectorForm &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(u"inspector.repeatEditor"_qs);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Returning early leaves every control pointer null. refresh tests m_repeat for this, so the
    // controls have to be created all together or not at all.
    if (!m_form.target().recurrenceEditable) {
        auto *refusal = new ShellLabel(
            localized(u"Существующее правило повтора нельзя безопасно заменить упрощённым правилом Talvor. Измените "
                      u"повтор в приложении календаря.",
                      u"An existing recurrence rule can't be safely replaced by Talvor's simpler rule. Edit recurrence "
                      u"in your calendar app."),
            11, QFont::Normal, ShellLabel::secondary, this);
        refusal->setObjectName(u"inspector.repeatRefusal"_qs);
        refusal->setWordWrap(true);
        column->addWidget(refusal);
        return;
    }
    m_repeat = new QComboBox(this);
    m_repeat->setObjectName(u"inspector.repeat"_qs);
    for (const RecurrenceFreq choice : repeatChoices)
        m_repeat->addItem(m_form.repeatLabel(choice), int(choice));
    // activated comes from the user's choice and not from setCurrentIndex, unlike the change
    // signals of the other controls here.
    connect(m_repeat, &QComboBox::activated, this, [this](int row) {
        m_form.setRecurrence(RecurrenceFreq(m_repeat->itemData(row).toInt()));
        Q_EMIT edited(nullptr);
    });
    // The choices name a weekday or a day: the menu takes the column's whole width.
    auto *label = new QHBoxLayout;
    label->setSpacing(6);
    auto *symbol = new SymbolView(u"repeat"_qs, 12, this);
    symbol->setTone(SymbolView::Tone::Secondary);
    symbol->setFixedWidth(16);
    label->addWidget(symbol);
    label->addWidget(new ShellLabel(localized(u"Повтор", u"Repeat"), 12, QFont::Normal, ShellLabel::secondary, this), 1);
    column->addLayout(label);
    column->addWidget(m_repeat);

    m_interval = new QSpinBox(this);
    m_interval->setObjectName(u"inspector.interval"_qs);
    m_interval->setRange(InspectorForm::minimumInterval, InspectorForm::maximumInterval);
    InspectorStyle::setPixelSize(*m_interval, 13);
    // The field names itself in the signal, so that a refresh made in answer leaves the number
    // being typed untouched.
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int value) {
        m_form.setRecurrenceInterval(value);
        Q_EMIT edited(m_interval);
    });
    column->addWidget(m_interval);

    m_endRow = new QWidget(this);
    auto *endRow = new QHBoxLayout(m_endRow);
    endRow->setContentsMargins(0, 0, 0, 0);
    m_ends = new QCheckBox(localized(u"Заканчивается", u"Ends"), m_endRow);
    m_ends->setObjectName(u"inspector.ends"_qs);
    InspectorStyle::setPixelSize(*m_ends, 13);
    connect(m_ends, &QCheckBox::toggled, this, [this](bool on) {
        m_form.setRecurrenceEnds(on);
        Q_EMIT edited(nullptr);
    });
    endRow->addWidget(m_ends);
    m_repeatEnd = new QDateEdit(m_endRow);
    m_repeatEnd->setObjectName(u"inspector.repeatEnd"_qs);
    m_repeatEnd->setCalendarPopup(true);
    m_repeatEnd->setLocale(InspectorStyle::fieldLocale());
    m_repeatEnd->setDisplayFormat(DateTexts::fieldPattern(InspectorStyle::fieldLocale(), false));
    connect(m_repeatEnd, &QDateEdit::dateChanged, this, [this](QDate day) {
        // The picked day is stored as its local noon, which stays clear of the clock changes that
        // can make midnight missing or ambiguous in some zones.
        m_form.pickRecurrenceEnd(Date::fromDateTime(QDateTime(day, QTime(12, 0))));
        Q_EMIT edited(nullptr);
    });
    endRow->addWidget(m_repeatEnd, 1);
    column->addWidget(m_endRow);
}

void RepeatSection::refresh(const QWidget *editing)
{
    // Null when the constructor showed the refusal; the other controls do not exist then either.
    if (!m_repeat)
        return;
    // Without the blockers, setting the spin box, the check box and the date would emit their
    // change signals and write the shown values back into the form as if the user had edited them.
    const QSignalBlocker repeat(m_repeat), interval(m_interval), ends(m_ends), repeatEnd(m_repeatEnd);
    const EditTarget &copy = m_form.target();
    for (int row = 0; row < m_repeat->count(); ++row)
        m_repeat->setItemText(row, m_form.repeatLabel(RecurrenceFreq(m_repeat->itemData(row).toInt())));
    // A rule that is not among the choices gives -1 from findData, which leaves the menu without a
    // selection.
    m_repeat->setCurrentIndex(m_repeat->findData(int(copy.recurrence)));
    if (m_interval != editing) {
        m_interval->setValue(copy.recurrenceInterval);
        // Cleared first, so that a label without the number does not keep the words of an earlier
        // one.
        m_interval->setPrefix(QString());
        m_interval->setSuffix(QString());
        // The label is split around its number, so that the spin box reads as a whole phrase. With
        // an interval of 3 and a label like "Every 3 days", the number is found at 6, the prefix
        // becomes "Every " and the suffix " days".
        const QString label = m_form.intervalLabel();
        const qsizetype number = label.indexOf(QString::number(copy.recurrenceInterval));
        if (number >= 0) {
            m_interval->setPrefix(label.left(number));
            m_interval->setSuffix(label.mid(number + QString::number(copy.recurrenceInterval).size()));
        }
    }
    m_interval->setVisible(copy.recurrence == RecurrenceFreq::EveryN);
    m_endRow->setVisible(copy.recurrence != RecurrenceFreq::None);
    m_ends->setChecked(copy.recurrenceEnd.has_value());
    m_repeatEnd->setVisible(copy.recurrenceEnd.has_value());
    // The minimum goes before the date, because the field holds its date within the limits. If the
    // start moves from the 10th to the 3rd and the series ends on the 5th, the old minimum would
    // push the shown end to the 10th.
    m_repeatEnd->setMinimumDate(InspectorStyle::shownDateTime(copy.start).date());
    m_repeatEnd->setDate(InspectorStyle::shownDateTime(m_form.recurrenceEndShown()).date());
}

} // namespace talvor
