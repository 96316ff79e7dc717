/*
 * Drives a PlanningStoreCore over a temporary folder through registerSources and
 * saveSourceDescriptor, then inspects the stored state they leave. A registered source shows up
 * there in three places: a binding from a calendar reference to the source id, a calendar object
 * named after that reference, and a descriptor carrying it. The tests seed or alter this state
 * through save, run the operation, and load again either through the core or through a separate
 * PlanningDatabase on the same folder. The repeat test depends on order, since it needs one
 * registration that writes and a second that changes nothing before the state is disturbed.
 */
#include "core/UuidText.h"
#include "planning/store/PlanningStoreCore.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/store/PlanningWriteLock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

namespace {

// The default entity type matters to the confirmation tests: they match or mismatch "reminder"
// against the descriptor they seed.
PlanningSource source(const QString &id, const QString &label = u"Work"_s, const QString &entityType = u"reminder"_s)
{
    return {id, u"caldav"_s, entityType, label};
}

// Picks descriptors out of the mixed records by type. Each payload of that type must decode, as
// the result is dereferenced directly.
QList<PlanningExtensions::SourceDescriptor> descriptorsOf(const PlanningStoreState &state)
{
    QList<PlanningExtensions::SourceDescriptor> descriptors;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type == Types::sourceDescriptor)
            descriptors.append(*decodeCanonical<PlanningExtensions::SourceDescriptor>(entry.payload));
    }
    return descriptors;
}

} // namespace

class PlanningSourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function. The folder comes first because the core is
    // built from its path.
    void init()
    {
        m_folder.emplace();
        m_core.emplace(m_folder->path(), m_clock);
    }

    void firstRegistrationAndRepeats()
    {
        m_clock.set(Date::fromUnixMilliseconds(1700000000123));
        QVERIFY(m_core->registerSources({source(u"list-1"_s)}));
        // Loading through a separate PlanningDatabase checks what reached the folder, not just
        // what the core reports.
        const PlanningStoreState state = *PlanningDatabase(m_folder->path()).load();
        QCOMPARE(state.calendarBindings.size(), 1);
        const QString reference = state.calendarBindings.firstKey();
        QVERIFY(reference.startsWith(u"calendar-"));
        // "calendar-" is 9 characters long, so mid(9) leaves the part that must be a UUID.
        QVERIFY(isUuidText(QStringView(reference).mid(9)));
        const auto calendar = decodeCanonical<PlanningObject>(state.records.value(u"object-"_s + reference).payload);
        // The creation time is the fake clock's value down to the last millisecond, 123, so
        // rounding to seconds would fail here.
        QCOMPARE(*calendar, (PlanningObject{1, reference, u"calendar"_s, std::nullopt, 1700000000123, {u"Work"_s}}));
        QCOMPARE(descriptorsOf(state).size(), 1);
        // The two records are the calendar object and the descriptor; the binding is kept outside
        // records.
        QCOMPARE(state.records.size(), 2);

        // The same source again writes nothing.
        {
            // The lock lasts only for this block, because the renamed registration that follows
            // has to write.
            const PlanningWriteLock lock(m_core->database());
            QVERIFY(m_core->registerSources({source(u"list-1"_s)}));
        }
        // A new title adds a descriptor beside the old one, under the same reference.
        QVERIFY(m_core->registerSources({source(u"list-1"_s, u"Office"_s)}));
        const PlanningStoreState renamed = *m_core->load();
        QCOMPARE(renamed.calendarBindings, state.calendarBindings);
        // The calendar object is unchanged by the rename, so it still holds the title "Work".
        QCOMPARE(renamed.records.value(u"object-"_s + reference), state.records.value(u"object-"_s + reference));
        QCOMPARE(descriptorsOf(renamed).size(), 2);
    }

    // A registration that changed nothing stands while what it reads stays: a record of
    // another kind written (told or found) leaves it, a calendar object, a descriptor or a
    // binding taken away (told or found) brings it back.
    void aRegistrationThatChangedNothingStandsOnlyWhileWhatItReadStays()
    {
        using Change = std::function<void(PlanningStoreState &)>;
        const auto descriptorName = [](const PlanningStoreState &state) {
            for (const PlanningStoreEntry &entry : state.records) {
                if (entry.type == Types::sourceDescriptor)
                    return entry.name;
            }
            return QString();
        };
        // Each row holds the name shown on failure, the change to apply, and whether the next
        // registration must write again.
        const QList<std::tuple<const char *, Change, bool>> changes {
            {"another record", [](PlanningStoreState &state) { put(state, object(u"reminder-R"_s, u"reminder"_s), Types::object); },
             false},
            {"the calendar object removed",
             [](PlanningStoreState &state) { state.records.remove(u"object-"_s + state.calendarBindings.firstKey()); }, true},
            {"the descriptor removed",
             [&descriptorName](PlanningStoreState &state) { state.records.remove(descriptorName(state)); }, true},
            {"the binding removed", [](PlanningStoreState &state) { state.calendarBindings.clear(); }, true},
        };
        // With told set, the difference is passed to tellRecordChanges before the save; otherwise
        // the core has to find it itself. Four changes in two modes give eight runs.
        for (const bool told : {false, true}) {
            for (const auto &[name, change, registers] : changes) {
                // Qt Test calls init once per test function, not per loop pass, so each
                // combination asks for its own empty store.
                init();
                QVERIFY(m_core->registerSources({source(u"list-1"_s)}));
                // The first call writes the source; this second one is the registration that
                // changed nothing.
                QVERIFY(m_core->registerSources({source(u"list-1"_s)}));
                const PlanningStoreState registered = *m_core->load();
                PlanningStoreState changed = registered;
                change(changed);
                if (told)
                    tellRecordChanges(registered, changed);
                QVERIFY2(m_core->save(changed), name);
                // Read after the save, so that only a write by the next registration can move the
                // revision.
                const quint64 revision = m_core->revision();
                QVERIFY2(m_core->registerSources({source(u"list-1"_s)}), name);
                QVERIFY2((m_core->revision() != revision) == registers, name);
                const PlanningStoreState after = *PlanningDatabase(m_folder->path()).load();
                // Looked up by source id, since a registration after the binding was removed may
                // use a different reference than before.
                const QString reference = after.calendarBindings.key(u"list-1"_s);
                const QList<PlanningExtensions::SourceDescriptor> descriptors = descriptorsOf(after);
                QVERIFY2(after.records.contains(u"object-"_s + reference), name);
                QVERIFY2(std::any_of(descriptors.cbegin(), descriptors.cend(),
                                     [&](const auto &descriptor) { return descriptor.calendarReferenceID == reference; }),
                         name);
            }
        }
    }

    void referencesOfSources()
    {
        PlanningStoreState state;
        // Two references share list-1. The checks below expect calendar-A, the lower in order, to
        // be the one described, and calendar-B to get no object.
        state.calendarBindings = {{u"calendar-B"_s, u"list-1"_s}, {u"calendar-A"_s, u"list-1"_s}};
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->registerSources({source(u"list-1"_s), source(u"list-2"_s)}));
        const PlanningStoreState after = *m_core->load();
        const auto descriptors = descriptorsOf(after);
        QCOMPARE(descriptors.size(), 2);
        QStringList described;
        for (const auto &descriptor : descriptors)
            described.append(descriptor.calendarReferenceID);
        QVERIFY(described.contains(u"calendar-A"_s));
        // The two seeded bindings stay and list-2 adds one, giving 3.
        QCOMPARE(after.calendarBindings.size(), 3);
        QVERIFY(after.records.contains(u"object-calendar-A"_s));
        QVERIFY(!after.records.contains(u"object-calendar-B"_s));
    }

    void failedRegistrationSavesNone()
    {
        const PlanningStoreState before = *m_core->load();
        // An empty label makes the third descriptor invalid.
        const auto registered = m_core->registerSources(
            {source(u"list-1"_s), source(u"list-2"_s), source(u"list-3"_s, {}), source(u"list-4"_s), source(u"list-5"_s)});
        // The two valid sources ahead of the bad one must not be kept either, so the whole list
        // succeeds or fails together.
        QVERIFY(!registered);
        QCOMPARE(registered.error(), PlanningStoreError{PlanningExtensions::Invalid::InvalidRecord});
        QCOMPARE(*m_core->load(), before);
        QCOMPARE(*PlanningDatabase(m_folder->path()).load(), before);
    }

    void confirmingASource()
    {
        // calendar-C starts with an object and a descriptor but no binding to any source.
        PlanningStoreState state;
        put(state, object(u"calendar-C"_s, u"calendar"_s), Types::object);
        put(state, PlanningExtensions::SourceDescriptor{1, uuid(1), u"calendar-C"_s, u"caldav"_s, u"reminder"_s, u"Team"_s},
            Types::sourceDescriptor);
        QVERIFY(m_core->save(state));

        QVERIFY(m_core->saveSourceDescriptor(u"calendar-C"_s, source(u"list-1"_s)));
        const PlanningStoreState after = *m_core->load();
        QCOMPARE(after.calendarBindings.value(u"calendar-C"_s), u"list-1"_s);
        // One binding is for calendar-C, the other for the source's own reference, which the loop
        // below picks out.
        QCOMPARE(after.calendarBindings.size(), 2);
        QString own;
        for (auto binding = after.calendarBindings.cbegin(); binding != after.calendarBindings.cend(); ++binding) {
            if (binding.key() != u"calendar-C")
                own = binding.key();
        }
        QList<PlanningExtensions::IdentityEdge> edges;
        for (const PlanningStoreEntry &entry : after.records) {
            if (entry.type == Types::identityAlias)
                edges.append(*decodeCanonical<PlanningExtensions::IdentityEdge>(entry.payload));
        }
        QCOMPARE(edges.size(), 1);
        // The edge stores its ends in sorted order. The own reference may fall on either side:
        // calendar-1... sorts before calendar-C, while calendar-f... sorts after it.
        QStringList ends{own, u"calendar-C"_s};
        std::sort(ends.begin(), ends.end());
        QCOMPARE((QStringList{edges.first().fromReferenceID, edges.first().toReferenceID}), ends);
        QCOMPARE(edges.first().objectType, u"calendar"_s);
        QCOMPARE(edges.first().proof, u"userConfirmed"_s);

        // Confirmed against the reference the source is registered under: no second edge.
        QVERIFY(m_core->saveSourceDescriptor(ends.first(), source(u"list-1"_s)));
        const PlanningStoreState again = *m_core->load();
        QCOMPARE(std::count_if(again.records.cbegin(), again.records.cend(),
                               [](const PlanningStoreEntry &entry) { return entry.type == Types::identityAlias; }),
                 1);
        QCOMPARE(again.calendarBindings, after.calendarBindings);
    }

    void confirmationNeedsADescriptor_data()
    {
        QTest::addColumn<bool>("withDescriptor");
        QTest::newRow("no descriptor at all") << false;
        QTest::newRow("descriptor of another entity type") << true;
    }

    void confirmationNeedsADescriptor()
    {
        QFETCH(bool, withDescriptor);
        PlanningStoreState state;
        put(state, object(u"calendar-C"_s, u"calendar"_s), Types::object);
        // This descriptor belongs to calendar-C but is for "event", while the source being
        // confirmed is a "reminder".
        if (withDescriptor)
            put(state, PlanningExtensions::SourceDescriptor{1, uuid(1), u"calendar-C"_s, u"caldav"_s, u"event"_s, u"Team"_s},
                Types::sourceDescriptor);
        QVERIFY(m_core->save(state));
        const auto confirmed = m_core->saveSourceDescriptor(u"calendar-C"_s, source(u"list-1"_s));
        QVERIFY(!confirmed);
        QVERIFY(confirmed.error().is(PlanningError::UnsupportedRecord));
        // A refused confirmation leaves no binding, alias or other record behind.
        QCOMPARE(*m_core->load(), state);
    }

private:
    FakeClock m_clock;
    // Members are destroyed in reverse order, so the core goes before the folder it works in is
    // removed.
    std::optional<QTemporaryDir> m_folder;
    std::optional<PlanningStoreCore> m_core;
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included after it.
TALVOR_TEST_MAIN(PlanningSourcesTest)
#include "tst_planningsources.moc"
