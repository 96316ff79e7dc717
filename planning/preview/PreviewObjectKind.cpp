/*
 * One constant table holds the raw text and both display names of each kind, and the functions
 * here read from it. Going from a kind to its facts is an index into the table, while going from
 * text to a kind is a search through it. The table must therefore stay in step with the enum.
 */
#include "planning/preview/PreviewObjectKind.h"

#include "core/LocalizedText.h"
#include "planning/preview/LivePlanningText.h"

#include <QHashFunctions>

#include <array>

namespace talvor {
namespace {

struct KindFacts {
    PreviewObjectKind kind;
    QStringView rawValue;
    QStringView russianName;
    QStringView englishName;
};

// Rows stand in the enum's declaration order, because factsOf uses the enum value as the index:
// Note is 2 and must be the third row. A new kind needs its row at the same position and a larger
// array size.
constexpr std::array<KindFacts, 7> kindFacts{{
    {PreviewObjectKind::Task, u"task", u"Задача", u"Task"},
    {PreviewObjectKind::Event, u"event", u"Событие", u"Event"},
    {PreviewObjectKind::Note, u"note", u"Заметка", u"Note"},
    {PreviewObjectKind::Recording, u"recording", LivePlanningTexts::transcript.russian,
     LivePlanningTexts::transcript.english},
    {PreviewObjectKind::Person, u"person", u"Контакт", u"Contact"},
    {PreviewObjectKind::Project, u"project", u"Проект", u"Project"},
    {PreviewObjectKind::ReminderList, u"reminderList", u"Список", u"List"},
}};

const KindFacts &factsOf(PreviewObjectKind kind)
{
    return kindFacts[std::size_t(kind)];
}

} // namespace

const QList<PreviewObjectKind> &allPreviewObjectKinds()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QList<PreviewObjectKind> kinds = [] {
        QList<PreviewObjectKind> all;
        for (const KindFacts &facts : kindFacts)
            all.append(facts.kind);
        return all;
    }();
    return kinds;
}

QString rawValue(PreviewObjectKind kind)
{
    return factsOf(kind).rawValue.toString();
}

std::optional<PreviewObjectKind> previewObjectKindFromRawValue(QStringView text)
{
    for (const KindFacts &facts : kindFacts) {
        if (facts.rawValue == text)
            return facts.kind;
    }
    return std::nullopt;
}

QString displayName(PreviewObjectKind kind)
{
    const KindFacts &facts = factsOf(kind);
    return localized(facts.russianName.toString(), facts.englishName.toString());
}

size_t qHash(PreviewObjectKind kind, size_t seed) noexcept
{
    return ::qHash(factsOf(kind).rawValue, seed);
}

} // namespace talvor
