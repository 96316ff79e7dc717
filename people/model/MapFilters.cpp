/*
 * Decides which members a search or a familiarity filter fades, and tidies what the search,
 * category and emoji fields hold. searchQuery prepares the text, searchHits finds the people, and
 * searchDimmedIDs turns those hits into their complement. The familiarity filter works apart from
 * the search, through the same kind of person lookup.
 */
#include "people/model/MapFilters.h"

#include "core/SpacesAndTabs.h"
#include "people/graph/GraphFile.h"

#include <QTextBoundaryFinder>

namespace talvor {
namespace {

// Composing first lets a letter typed with a separate combining accent match the same letter
// stored as one code point.
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}


} // namespace

QString searchQuery(const QString &searchText)
{
    return folded(searchText.trimmed());
}

// Expects a query from searchQuery: names and roles are folded here, the query is not, so a
// capital letter in it would find nobody.
QList<PersonNode> searchHits(const QStringList &members, const PersonLookup &person, const QString &query)
{
    QList<PersonNode> hits;
    if (query.isEmpty())
        return hits;
    for (const QString &id : members) {
        const PersonNode *found = person(id);
        if (found && (folded(found->name).contains(query) || (found->role && folded(*found->role).contains(query))))
            hits.append(*found);
    }
    return hits;
}

// The hits must come from the same query, which is tested here for emptiness alone. A search
// without hits fades everyone.
QSet<QString> searchDimmedIDs(const QStringList &members, const QList<PersonNode> &hits, bool searching,
                              const QString &query)
{
    QSet<QString> dimmed;
    if (!searching || query.isEmpty())
        return dimmed;
    QSet<QString> found;
    for (const PersonNode &hit : hits)
        found.insert(hit.id);
    for (const QString &id : members)
        if (!found.contains(id))
            dimmed.insert(id);
    return dimmed;
}

QSet<QString> familiarityDimmedIDs(const QStringList &members, const PersonLookup &person, const FamiliarityFilter &filter)
{
    QSet<QString> dimmed;
    if (std::holds_alternative<FamiliarityFilter::All>(filter.value))
        return dimmed;
    for (const QString &id : members) {
        const PersonNode *found = person(id);
        bool belongs = false;
        if (found) {
            // All has returned above, so what is not a built-in level is read as a Tag; std::get
            // would throw on another alternative.
            if (const auto *level = std::get_if<Familiarity>(&filter.value))
                belongs = !found->customFamiliarityID && found->familiarity == *level;
            else
                belongs = found->customFamiliarityID == std::get<FamiliarityFilter::Tag>(filter.value).id;
        }
        if (!belongs)
            dimmed.insert(id);
    }
    return dimmed;
}

std::optional<FamiliarityTag> categoryFromForm(const QString &id, const QString &name, const QString &emoji)
{
    const QString trimmedName = trimmedOfSpacesAndTabs(name);
    if (trimmedName.isEmpty())
        return std::nullopt;
    const QString trimmedEmoji = trimmedOfSpacesAndTabs(emoji);
    return FamiliarityTag{id, trimmedName, trimmedEmoji.isEmpty() ? GraphFile::labelEmoji : trimmedEmoji};
}

QString limitEmoji(const QString &text)
{
    // An emoji can span several UTF-16 units, so the cut must fall on a grapheme start. ABC has
    // starts 0, 1 and 2; slicing from starts.at(1) leaves BC.
    QList<qsizetype> starts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = graphemes.toNextBoundary())
        starts.append(at);
    if (starts.size() < 3)
        return text;
    return text.sliced(starts.at(starts.size() - 2));
}

} // namespace talvor
