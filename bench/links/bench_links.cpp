#include "links/model/CanonicalLinks.h"
#include "links/model/LinksViewModel.h"
#include "links/store/LinkStoreCore.h"
#include "links/store/LinksDocument.h"
#include "core/DurableFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The event loop the store's tasks resume on.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_links";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

QString reminderID(qint64 index)
{
    return u"REMINDER-%1"_s.arg(index, 8, 10, QLatin1Char('0'));
}

// `count` links as people make them: every reminder has three, a note, an event and a
// contact; every fourth note link is stored the other way round.
QList<ObjectLink> madeLinks(qint64 count)
{
    QList<ObjectLink> links;
    links.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QString reminder = reminderID(i / 3);
        const QString id = u"%1-0000-4000-8000-000000000000"_s.arg((i * 2654435761) % 4294967296, 8, 16, QLatin1Char('0')).toUpper();
        const Date createdAt(700'000'000 + double(i));
        switch (i % 3) {
        case 0:
            if (i % 4 == 0)
                links.append({id, LinkObjectType::Note, u"NOTE-%1"_s.arg(i), LinkObjectType::Reminder, reminder, createdAt,
                              {{u"title"_s, u"Meeting notes"_s}, {u"folderID"_s, u"FOLDER-1"_s}}});
            else
                links.append({id, LinkObjectType::Reminder, reminder, LinkObjectType::Note, u"NOTE-%1"_s.arg(i), createdAt,
                              {{u"title"_s, u"Meeting notes"_s}, {u"folderID"_s, u"FOLDER-1"_s}}});
            break;
        case 1:
            links.append({id, LinkObjectType::Reminder, reminder, LinkObjectType::Event,
                          u"tvevent1:eyJjYWxlbmRhcklEIjoiQ0FMIiwiZXh0ZXJuYWxJRCI6IkVWRU5UIiwib2NjdXJyZW5jZSI6InNpbmdsZSJ9"_s,
                          createdAt, {{u"title"_s, u"Review"_s}, {u"startDate"_s, u"2025-03-01T09:00:00Z"_s}}});
            break;
        default:
            links.append({id, LinkObjectType::Reminder, reminder, LinkObjectType::Contact, u"CONTACT-%1"_s.arg(i % 500),
                          createdAt, {{u"name"_s, u"Ann Example"_s}, {u"email"_s, u"ann@example.com"_s}}});
            break;
        }
    }
    return links;
}

// A links document of `count` links in a folder of its own.
struct Document {
    explicit Document(qint64 count) : links(madeLinks(count))
    {
        LinkStoreCore core(path);
        if (!core.replaceIfUnchanged({}, 1, LinkStoreCore::Snapshot{links, {}}))
            qFatal("cannot write the links document");
    }

    QTemporaryDir folder;
    QString path = folder.filePath(u"object-links.json"_s);
    QList<ObjectLink> links;
};

} // namespace

// One new link: the change check re-reads and decodes the whole file, then the backup and
// the file are written and flushed.
static void BM_LinkStoreAdd(benchmark::State &state)
{
    Document document(state.range(0));
    LinkStoreCore store(document.path);
    store.loadIfNeeded();
    qint64 next = 0;
    for (auto _ : state) {
        ObjectLink link{u"NEW-%1"_s.arg(next), LinkObjectType::Reminder, reminderID(next), LinkObjectType::Note,
                        u"NOTE-NEW-%1"_s.arg(next), Date(800'000'000), {{u"title"_s, u"New"_s}}};
        ++next;
        if (!store.add(link))
            state.SkipWithError("add failed");
    }
    state.counters["fileBytes"] = double(QFileInfo(document.path).size());
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinkStoreAdd)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The view model's reload of an unchanged store: one store turn, and no rebuild of the lists.
static void BM_LinksViewModelReload(benchmark::State &state)
{
    ensureApplication();
    Document document(state.range(0));
    LinksViewModel model(std::make_unique<LinkStore>(document.path));
    QCoro::waitFor(model.reload());
    for (auto _ : state)
        QCoro::waitFor(model.reload());
    if (model.links().size() != state.range(0))
        state.SkipWithError("links lost");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinksViewModelReload)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::o1);

// The reload after a change: the canonical list, its comparison with the shown one and the
// end indexes.
static void BM_LinksViewModelReloadChanged(benchmark::State &state)
{
    ensureApplication();
    Document document(state.range(0));
    LinksViewModel model(std::make_unique<LinkStore>(document.path));
    QCoro::waitFor(model.reload());
    LinkStoreCore::Snapshot current{document.links, {}};
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LinkStoreCore::Snapshot next = current;
        next.links.first().metadata.insert(u"title"_s, u"Round %1"_s.arg(++round));
        if (!QCoro::waitFor(model.store().replaceIfUnchanged(current, 1, next)))
            state.SkipWithError("replace failed");
        current = std::move(next);
        state.ResumeTiming();
        QCoro::waitFor(model.reload());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinksViewModelReloadChanged)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The links of one reminder, as rows and the canvas ask while drawing: an index look-up.
static void BM_OutgoingLinks(benchmark::State &state)
{
    ensureApplication();
    Document document(state.range(0));
    LinksViewModel model(std::make_unique<LinkStore>(document.path));
    QCoro::waitFor(model.reload());
    const qint64 reminders = state.range(0) / 3;
    qint64 index = 0;
    qint64 found = 0;
    for (auto _ : state) {
        found += model.outgoingLinks(LinkObjectType::Reminder, reminderID(index)).size();
        index = (index + 7919) % reminders;
    }
    benchmark::DoNotOptimize(found);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OutgoingLinks)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Complexity(benchmark::o1);
