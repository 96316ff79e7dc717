#include "bench/support/BenchSupport.h"
#include "contacts/ContactSearchIndex.h"
#include "contacts/ContactsService.h"
#include "core/async/BlockingWait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const QStringList givenNames{u"Ana"_s, u"Ben"_s, u"Carla"_s, u"Dmitri"_s, u"Elif"_s, u"Farid"_s, u"Greta"_s,
                             u"Hiro"_s, u"Ines"_s, u"Jonas"_s, u"Kasia"_s, u"Luca"_s, u"Mei"_s, u"Nils"_s};
const QStringList familyNames{u"Kowalski"_s, u"Okafor"_s, u"Mendes"_s, u"Volkov"_s, u"Yilmaz"_s, u"Haddad"_s,
                              u"Lind"_s, u"Tanaka"_s, u"Moreau"_s, u"Berg"_s, u"Nowak"_s, u"Rossi"_s};

// A 96 × 96 portrait as an address book keeps it.
QByteArray portrait()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(58, 123, 213));
    QPainter painter(&image);
    painter.setBrush(QColor(180, 200, 240));
    painter.drawEllipse(QRect(30, 16, 36, 36));
    painter.drawEllipse(QRect(14, 58, 68, 60));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QByteArray card(int i, const QByteArray &photo)
{
    const QString given = givenNames.at(i % givenNames.size());
    const QString family = familyNames.at((i / givenNames.size()) % familyNames.size()) + QString::number(i);
    QString text = u"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-%1\r\nN:%2;%3;;;\r\nFN:%3 %2\r\n"_s.arg(i).arg(family, given);
    text += u"EMAIL;TYPE=INTERNET:%1.%2@example.org\r\n"_s.arg(given.toLower(), family.toLower());
    text += u"TEL;TYPE=CELL:+49 170 %1\r\n"_s.arg(i, 7, 10, QLatin1Char('0'));
    if (i % 3 == 0)
        text += u"ORG:Northwind %1;\r\n"_s.arg(i % 50);
    if (!photo.isEmpty()) {
        // Folded at 75 octets as writers do.
        const QString encoded = QString::fromLatin1(photo.toBase64());
        text += u"PHOTO;ENCODING=b;TYPE=JPEG:"_s;
        for (qsizetype at = 0; at < encoded.size(); at += 74)
            text += (at ? u"\r\n "_s : QString()) + encoded.mid(at, 74);
        text += u"\r\n"_s;
    }
    text += u"END:VCARD\r\n"_s;
    return text.toUtf8();
}

// A contacts tree of `size` cards in one address book, with or without photos.
struct ContactTreeFixture {
    ContactTreeFixture(int size, bool photos)
        : root(bench::home() + u"/contacts-%1-%2"_s.arg(size).arg(photos ? u"photos"_s : u"plain"_s))
    {
        const QString book = root + u"/local/default"_s;
        QDir().mkpath(book);
        bench::writeFile(root + u"/local/source.json"_s, R"({"identifier":"B0D5E4B8-3A55-4C41-9C83-1F4E0B7A1D22","title":"Local","type":"local"})");
        bench::writeFile(book + u"/addressbook.json"_s, R"({"identifier":"5E1C2F0A-7B7D-4E53-8A1B-3C9D6E2F4A10","readOnly":false})");
        bench::writeFile(book + u"/displayname"_s, "Contacts");
        const QByteArray photo = photos ? portrait() : QByteArray();
        for (int i = 0; i < size; ++i) {
            // Plain writes: the fixture needs no durability, only files.
            QFile file(book + u"/bench-%1.vcf"_s.arg(i, 6, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(card(i, photo)) < 0)
                qFatal("cannot write the fixture");
        }
        bench::writeFile(root + u"-access.json"_s, R"({"status":"fullAccess"})");
    }

    ContactStoreOptions options() const
    {
        ContactStoreOptions options;
        options.rootPath = root;
        options.accessFilePath = root + u"-access.json"_s;
        return options;
    }

    QString root;
};

// The search as a loaded service holds it: entries as the store's cards give them, folded once.
struct FoldedContacts {
    explicit FoldedContacts(int size)
    {
        for (int i = 0; i < size; ++i) {
            const QString given = givenNames.at(i % givenNames.size());
            const QString family = familyNames.at((i / givenNames.size()) % familyNames.size()) + QString::number(i);
            ContactEntry entry;
            entry.id = u"book/bench-%1"_s.arg(i);
            entry.name = given + u' ' + family;
            entry.emails = {u"%1.%2@example.org"_s.arg(given.toLower(), family.toLower())};
            entry.phones = {u"+49 170 %1"_s.arg(i, 7, 10, QLatin1Char('0'))};
            entries.append(entry);
        }
        index = ContactSearchIndex(entries);
    }

    QList<ContactEntry> entries;
    ContactSearchIndex index;
};

struct PhotoTree {
    explicit PhotoTree(int size) : tree(size, true) {}
    ContactTreeFixture tree;
};

// A service that has loaded a tree of plain cards, as the program holds it after start.
struct LoadedService {
    explicit LoadedService(int size) : tree(size, false), service(tree.options())
    {
        waitForTask(service.load());
        if (service.contacts().size() != size)
            qFatal("the service did not load the fixture");
    }
    ContactTreeFixture tree;
    ContactsService service;
};

bench::BuiltPerSize<FoldedContacts> folded;
bench::BuiltPerSize<PhotoTree> photoTrees;
bench::BuiltPerSize<LoadedService> loadedServices;

// What a user types into a contact search field, one keystroke at a time; each query is
// searched as the field changes, with the limit of the suggestion lists (6).
const QStringList typedQueries{u"k"_s, u"ko"_s, u"kow"_s, u"kowa"_s, u"kowal"_s, u"kowals"_s, u"kowalsk"_s};

void BM_SearchPerKeystroke(benchmark::State &state)
{
    const ContactSearchIndex &index = folded[int(state.range(0))].index;
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &query : typedQueries)
            found += index.matches(query, 6).size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["per_keystroke_s"] = benchmark::Counter(
        double(typedQueries.size()) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchPerKeystroke)->ArgName("contacts")->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond)->Complexity();

// The same keystrokes through a service loaded from a real tree: what a search field pays.
void BM_ServiceSearchPerKeystroke(benchmark::State &state)
{
    const ContactsService &service = loadedServices[int(state.range(0))].service;
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &query : typedQueries)
            found += service.search(query, 6).size();
        benchmark::DoNotOptimize(service.search(u"zzqx"_s, 6));
    }
    benchmark::DoNotOptimize(found);
    state.counters["per_keystroke_s"] = benchmark::Counter(double(typedQueries.size() + 1) * state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ServiceSearchPerKeystroke)->ArgName("contacts")->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond)->Complexity();

// Keystrokes that match nobody: letters that occur together nowhere, and a name whose every
// pair of letters occurs in other names.
void BM_SearchWithoutMatch(benchmark::State &state)
{
    const ContactSearchIndex &index = folded[int(state.range(0))].index;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.matches(u"zzqx"_s, 6));
        benchmark::DoNotOptimize(index.matches(u"kowalsker"_s, 6));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchWithoutMatch)->ArgName("contacts")->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond)->Complexity();

// Loading folds the list: what each load and each change of the store pays for the search.
void BM_FoldAtLoad(benchmark::State &state)
{
    const QList<ContactEntry> &entries = folded[int(state.range(0))].entries;
    for (auto _ : state)
        benchmark::DoNotOptimize(ContactSearchIndex(entries).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FoldAtLoad)->ArgName("contacts")->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond)->Complexity();

// A first load of the program: the store opens and reads every card, photos included.
void BM_LoadWithPhotos(benchmark::State &state)
{
    const ContactTreeFixture &tree = photoTrees[int(state.range(0))].tree;
    for (auto _ : state) {
        ContactsService service(tree.options());
        waitForTask(service.load());
        benchmark::DoNotOptimize(service.contacts().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadWithPhotos)->ArgName("cards")->Arg(1'000)->Arg(10'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] {
        folded.clear();
        photoTrees.clear();
        loadedServices.clear();
    });
}
