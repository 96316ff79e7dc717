/*
 * Times the contact graph's store, the two map layouts and the picking of notes that concern a
 * project's members. The inputs all start from graphOf, which gives the same graph for the same
 * count. The store benchmarks go through graphFile and share one file per count, while the others
 * work on graphs in memory. Building the input stays outside the timed loops.
 */
#include "bench/support/BenchSupport.h"
#include "people/model/MapLayout.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/GraphFile.h"
#include "people/graph/PeopleAI.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

QString personID(qint64 index)
{
    // Padded to six digits, so 42 gives PERSON-000042 and the ids of the counts used here sort as
    // text in index order.
    return u"PERSON-%1"_s.arg(index, 6, 10, QLatin1Char('0'));
}

// `count` people, all members of one project in a four-wide org chart, with stances and
// positions for half of them.
GraphData graphOf(qint64 count)
{
    GraphData graph;
    PeopleProject project;
    project.id = u"PROJECT"_s;
    project.name = u"Launch"_s;
    for (qint64 i = 0; i < count; ++i) {
        PersonNode person;
        person.id = personID(i);
        // notePicking builds its mentions from this same pattern, so the two must change together.
        person.name = u"Person %1 Example"_s.arg(i);
        person.role = u"Engineer"_s;
        graph.people.append(person);
        project.members.append(person.id);
        // Person 0 is the root. The others hang under (i - 1) / 4, so 1 to 4 report to 0 and 5 to
        // 8 report to 1. The manager's index is always the smaller one, which keeps the chart a
        // single tree without cycles.
        if (i > 0)
            project.links.append(PersonLink{u"L%1"_s.arg(i), personID((i - 1) / 4), person.id, LinkKind::Reports, std::nullopt});
        if (i % 2 == 0) {
            project.statuses.insert(person.id, AgreeStatus::Agree);
            // i / 100 is an integer division made before the cast, which gives rows of a hundred
            // indexes: person 250 lands at x 7500, y 280.
            project.positions.insert(person.id, QPointF(double(i % 100) * 150, double(i / 100) * 140));
        }
    }
    graph.projects = {project};
    return graph;
}

QString graphFile(qint64 count)
{
    const QString path = bench::home() + u"/people-%1.json"_s.arg(count);
    // A file that exists is used as it stands, with any stance changeStances has written to it.
    if (!QFile::exists(path))
        bench::writeFile(path, GraphFile::encode(graphOf(count)).value());
    return path;
}

void storeLoad(benchmark::State &state)
{
    const QString path = graphFile(state.range(0));
    for (auto _ : state) {
        // A new store each time, so that load has no earlier state to reuse; its construction and
        // destruction are timed as well.
        ContactGraphStore store(ContactGraphStore::Options{path});
        benchmark::DoNotOptimize(store.load());
    }
}
BENCHMARK(storeLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Flips one person's stance once an iteration; `timesTheWrite` counts the write to the disk
// in, else only the caller's side of the change, the store being idle when it comes (the
// last write ended), as it is between a user's clicks.
void changeStances(benchmark::State &state, bool timesTheWrite)
{
    ContactGraphStore store(ContactGraphStore::Options{graphFile(state.range(0))});
    if (!store.load())
        state.SkipWithError("the graph did not load");
    bool agree = false;
    for (auto _ : state) {
        // Alternates so that after the first iteration each call asks for a stance other than the
        // one set before it.
        agree = !agree;
        benchmark::DoNotOptimize(
            store.setStatus(personID(1), u"PROJECT"_s, agree ? AgreeStatus::Agree : AgreeStatus::Against));
        // The flush runs in both modes and only the clock differs. Without it, a write still under
        // way could overlap the next timed change.
        if (!timesTheWrite)
            state.PauseTiming();
        benchmark::DoNotOptimize(store.flush());
        if (!timesTheWrite)
            state.ResumeTiming();
    }
}

void storeMutation(benchmark::State &state)
{
    changeStances(state, false);
}
BENCHMARK(storeMutation)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One change with its write to the disk, as the program's quit waits for it.
void storeMutationWritten(benchmark::State &state)
{
    changeStances(state, true);
}
BENCHMARK(storeMutationWritten)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void orgTree(benchmark::State &state)
{
    const GraphData graph = graphOf(state.range(0));
    QHash<QString, QString> names;
    for (const PersonNode &person : graph.people)
        names.insert(person.id, person.name);
    // Holds names by reference, so names must outlive the layout calls. An id without a name is
    // shown as itself.
    const NameOf nameOf = [&names](const QString &id) { return names.value(id, id); };
    const PeopleProject &project = graph.projects.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(orgTreeLayout(project.members, project.links, nameOf));
}
BENCHMARK(orgTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void freeMap(benchmark::State &state)
{
    // Copied, since the graph is a temporary that is gone after this statement; a reference into
    // it would dangle.
    const PeopleProject project = graphOf(state.range(0)).projects.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(freeMapLayout(project.members, project.positions));
}
BENCHMARK(freeMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void notePicking(benchmark::State &state)
{
    const GraphData graph = graphOf(20);
    const QList<PersonNode> members = PeopleAI::members(graph.projects.first(), graph.people);
    QList<StakeholderNote> notes;
    for (qint64 i = 0; i < state.range(0); ++i) {
        // Every tenth note names someone, and i % 20 is then 0 or 10, so only those two of the
        // twenty people are ever mentioned: 500 notes each out of 10,000. The mention comes last,
        // after 440 characters of filler.
        const QString mention = i % 10 == 0 ? u" Person %1 Example said yes."_s.arg(i % 20) : QString();
        notes.append(StakeholderNote{u"Meeting %1"_s.arg(i),
                                     u"Weekly sync about the roadmap, budget and hiring plans."_s.repeated(8) + mention,
                                     u"2026-%1-%2-%3"_s.arg(1 + i % 12).arg(1 + i % 28).arg(i % 86400)});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PeopleAI::relevantNotes(members, notes));
}
BENCHMARK(notePicking)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
