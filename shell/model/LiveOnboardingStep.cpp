/*
 * Supplies the order, position numbers, texts and symbol names for the cards of the live tour, and
 * keeps no state of its own. An outside position enters through fromRawValue, which turns it into
 * a step or rejects it; that step then selects a card's title, body, symbol and progress line. The
 * numbering rests on the order of the enumerators and on count, so a step that is added or moved
 * has to be changed in the enum, count, the list and the switches together.
 */
#include "shell/model/LiveOnboardingStep.h"

#include "core/LocalizedText.h"

namespace talvor::LiveOnboardingSteps {

using namespace Qt::StringLiterals;

// The list is written out by hand in enumerator order, so the index of a step here equals its
// rawValue: NotesBesideCalendar is at index 3 and has raw value 3.
QList<LiveOnboardingStep> all()
{
    return {LiveOnboardingStep::TaskLists, LiveOnboardingStep::Timeline, LiveOnboardingStep::AddInOwnWords,
            LiveOnboardingStep::NotesBesideCalendar, LiveOnboardingStep::MainSections};
}

int rawValue(LiveOnboardingStep step)
{
    // The enumerators have no explicit values, so they number from 0 in declaration order;
    // reordering them changes what an existing raw value means.
    return int(step);
}

std::optional<LiveOnboardingStep> fromRawValue(qint64 raw)
{
    // The range is tested on the full 64-bit value before the cast, so a huge number cannot wrap
    // into a valid step. With count at 5, 4 gives MainSections, while 5 and -1 give nullopt.
    if (raw < 0 || raw >= count)
        return std::nullopt;
    return LiveOnboardingStep(raw);
}

QString title(LiveOnboardingStep step)
{
    switch (step) {
    case LiveOnboardingStep::TaskLists:
        return localized(u"Списки задач", u"Task lists");
    case LiveOnboardingStep::Timeline:
        return localized(u"Ваш день на одной шкале", u"Your day on one timeline");
    case LiveOnboardingStep::AddInOwnWords:
        return localized(u"Добавляйте своими словами", u"Add tasks in your own words");
    case LiveOnboardingStep::NotesBesideCalendar:
        return localized(u"Заметки рядом с календарём", u"Notes beside your calendar");
    case LiveOnboardingStep::MainSections:
        return localized(u"Три основных раздела", u"Three main sections");
    }
    // Reached only by a value that matches no enumerator, such as one cast from 7; the result is
    // then a null QString. Leaving out a default case lets the compiler warn when a new enumerator
    // is not handled.
    return {};
}

QString body(LiveOnboardingStep step)
{
    switch (step) {
    case LiveOnboardingStep::TaskLists:
        return localized(u"Здесь — ваши списки напоминаний. Перетащите задачу на календарь, чтобы задать ей время и "
                         u"длительность.",
                         u"Your reminder lists are here. Drag a task onto the calendar to give it a time and "
                         u"duration.");
    case LiveOnboardingStep::Timeline:
        return localized(u"События и задачи живут вместе. Перемещайте или растягивайте блок задачи, чтобы менять время "
                         u"и длительность.",
                         u"Events and tasks live together. Move or stretch a task block to adjust its time and "
                         u"duration.");
    case LiveOnboardingStep::AddInOwnWords:
        return localized(u"Нажмите + и введите, например: «Позвонить Анне завтра в 11». Проверьте предложенные данные "
                         u"перед сохранением. Ниже можно заполнить поля вручную.",
                         u"Press + and type, for example: “Call Anna tomorrow at 11.” Review the suggested details "
                         u"before saving. You can also fill in the fields manually below.");
    case LiveOnboardingStep::NotesBesideCalendar:
        return localized(u"В правой панели можно найти заметку, не уходя из календаря. Нажмите на её название, чтобы "
                         u"открыть редактор.",
                         u"Find a note in the right-hand panel without leaving the calendar. Click its title to open "
                         u"the editor.");
    case LiveOnboardingStep::MainSections:
        return localized(u"Кнопки внизу открывают «Календарь», «Напоминания» и «Заметки». В «Заметках» можно создать "
                         u"документ и читать сохранённые транскрипции. Повторить этот тур можно в Настройках.",
                         u"The buttons below open Calendar, Reminders, and Notes. In Notes, you can create a document "
                         u"and read saved transcripts. You can repeat this tour in Settings.");
    }
    return {};
}

QString symbol(LiveOnboardingStep step)
{
    // These are identifiers, not display text, so they bypass localized and are the same in both
    // languages.
    switch (step) {
    case LiveOnboardingStep::TaskLists:
        return u"checklist"_s;
    case LiveOnboardingStep::Timeline:
        return u"calendar"_s;
    case LiveOnboardingStep::AddInOwnWords:
        return u"waveform.badge.mic"_s;
    case LiveOnboardingStep::NotesBesideCalendar:
        return u"note.text"_s;
    case LiveOnboardingStep::MainSections:
        return u"square.grid.2x2"_s;
    }
    return {};
}

QString stepLine(LiveOnboardingStep step)
{
    // Raw values start at 0 but people count from 1: AddInOwnWords has raw value 2 and reads "Step
    // 3 of 5". Both arguments are widened to qint64 for the format list.
    return localizedFormat(u"Шаг %d из %d", u"Step %d of %d", {qint64(rawValue(step) + 1), qint64(count)});
}

} // namespace talvor::LiveOnboardingSteps
