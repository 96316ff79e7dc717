/*
 * Removes from a people graph what does not fit together and notes in Russian what was taken out.
 * repairGraph() settles people, then categories, then projects, because later steps look things up
 * in the id sets built by earlier ones. repairProject() repeats the pattern inside a project,
 * where the cleaned member set decides about links, positions, statuses and groups. A graph that
 * is already consistent comes back as it was, with no notes.
 */
#include "people/graph/GraphRepair.h"

#include <QSet>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Keeps the elements of `list` for which `keep` answers true, in order.
template <typename T, typename Keep>
void retain(QList<T> &list, Keep keep)
{
    QList<T> kept;
    kept.reserve(list.size());
    // The callback runs once per element, in list order and before the element is moved, so it may
    // collect ids as it goes and rely on meeting the first occurrence first.
    for (T &item : list)
        if (keep(item))
            kept.append(std::move(item));
    list = std::move(kept);
}

template <typename Value>
void retainMembers(QMap<QString, Value> &map, const QSet<QString> &members, QStringList &notes, const QString &note)
{
    for (auto it = map.begin(); it != map.end();) {
        if (members.contains(it.key())) {
            ++it;
            continue;
        }
        // The note has to be made before erase(), which destroys the key it reads. erase() returns
        // the next entry, so this branch must not step forward itself.
        notes.append(note + it.key());
        it = map.erase(it);
    }
}

// Members come first, since the steps up to the groups are measured against the set built here and
// not against the raw list.
void repairProject(PeopleProject &project, const QSet<QString> &personIDs, QStringList &notes)
{
    const QString in = u"в проекте "_s + project.id;
    QSet<QString> members;
    QStringList keptMembers;
    for (const QString &id : std::as_const(project.members)) {
        if (!personIDs.contains(id))
            notes.append(u"из проекта "_s + project.id + u" убран несуществующий участник "_s + id);
        else if (members.contains(id))
            notes.append(u"из проекта "_s + project.id + u" убран повторный участник "_s + id);
        else {
            members.insert(id);
            keptMembers.append(id);
        }
    }
    project.members = keptMembers;

    QSet<QString> linkIDs;
    // An id is recorded only for a link that stays. Of two links with the id L1, the first to a
    // non-member and the second between two members, the second is therefore kept.
    retain(project.links, [&](const PersonLink &link) {
        if (!members.contains(link.a) || !members.contains(link.b))
            notes.append(in + u" удалена связь без участника"_s);
        else if (link.a == link.b)
            notes.append(in + u" удалена связь человека с самим собой"_s);
        else if (linkIDs.contains(link.id))
            notes.append(in + u" удалён дубль связи "_s + link.id);
        else {
            linkIDs.insert(link.id);
            return true;
        }
        return false;
    });

    retainMembers(project.positions, members, notes, in + u" удалена позиция не-участника "_s);
    retainMembers(project.statuses, members, notes, in + u" удалён статус не-участника "_s);

    QSet<QString> clusterIDs;
    retain(project.clusters, [&](const Cluster &cluster) {
        if (clusterIDs.contains(cluster.id)) {
            notes.append(in + u" удалён дубль группы "_s + cluster.id);
            return false;
        }
        clusterIDs.insert(cluster.id);
        return true;
    });
    for (Cluster &cluster : project.clusters) {
        QSet<QString> taken;
        QStringList rebuilt;
        for (const QString &id : std::as_const(cluster.memberIDs)) {
            if (members.contains(id) && !taken.contains(id)) {
                taken.insert(id);
                rebuilt.append(id);
            }
        }
        // The rebuilt list only ever leaves ids out, so an equal size means nothing changed. With
        // members a and b, the group list a, c, a, b becomes a, b, and 2 < 4 gives one note for
        // the group, not one per id.
        if (rebuilt.size() < cluster.memberIDs.size()) {
            cluster.memberIDs = rebuilt;
            notes.append(in + u" почищен состав группы "_s + cluster.id);
        }
    }

    QSet<QString> barrierIDs;
    retain(project.barriers, [&](const Barrier &barrier) {
        if (barrierIDs.contains(barrier.id)) {
            notes.append(in + u" удалён дубль стопора "_s + barrier.id);
            return false;
        }
        barrierIDs.insert(barrier.id);
        return true;
    });
}

} // namespace

GraphRepairResult repairGraph(GraphData graph)
{
    QStringList notes;
    QSet<QString> personIDs;
    retain(graph.people, [&](const PersonNode &person) {
        if (person.id.isEmpty()) {
            notes.append(u"удалён человек с пустым id"_s);
            return false;
        }
        if (personIDs.contains(person.id)) {
            notes.append(u"удалён дубль человека "_s + person.id);
            return false;
        }
        personIDs.insert(person.id);
        return true;
    });

    QSet<QString> tagIDs;
    retain(graph.familiarityTags, [&](const FamiliarityTag &tag) {
        if (tag.id.isEmpty() || tagIDs.contains(tag.id)) {
            notes.append(u"удалён дубль категории знакомства "_s + tag.id);
            return false;
        }
        tagIDs.insert(tag.id);
        return true;
    });

    // Needs the finished tagIDs. The person stays and loses only the category; contactID and
    // sourceOrgID are not checked.
    for (PersonNode &person : graph.people) {
        if (person.customFamiliarityID && !tagIDs.contains(*person.customFamiliarityID)) {
            // The note reads the id that the next line clears, so the two cannot change places.
            notes.append(u"снята несуществующая категория "_s + *person.customFamiliarityID + u" у "_s + person.id);
            person.customFamiliarityID.reset();
        }
    }

    QSet<QString> projectIDs;
    retain(graph.projects, [&](const PeopleProject &project) {
        if (project.id.isEmpty()) {
            notes.append(u"удалён проект с пустым id"_s);
            return false;
        }
        if (projectIDs.contains(project.id)) {
            notes.append(u"удалён дубль проекта "_s + project.id);
            return false;
        }
        projectIDs.insert(project.id);
        return true;
    });

    // Runs after repeated projects are gone, so no notes are made about the inside of a project
    // that is itself removed.
    for (PeopleProject &project : graph.projects)
        repairProject(project, personIDs, notes);
    return {std::move(graph), notes};
}

} // namespace talvor
