/*
 * Checks how PlanningStoreCore ties stored objects to candidates, using a real database in a
 * temporary folder. init() stores four objects in a new folder before each test or data row. The
 * tests then seed bindings or locators with save(), call updateBindings() or confirmCandidate(),
 * and look at the resulting state. Some read it back through a second PlanningDatabase on the same
 * folder, which shows what reached the file and not just what the core holds in memory.
 */
#include "localization/Localization.h"
#include "planning/store/PlanningStoreCore.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/store/PlanningWriteLock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

namespace {

const QString R = u"event-R"_s;

// The external ID follows from the key: A gives ext-A. The locator checks below rely on that, and
// two calls with equal arguments stand for the same item.
PlanningCandidate localEvent(const QString &key, const QString &calendar = u"cal-1"_s)
{
    return candidate(PreviewObjectKind::Event, key, calendar, u"ext-"_s + key);
}

// Filters by type name and decodes the payload, keeping the entry beside it so that a test can
// also check generation and dirty. Record must be the type that belongs to the given name, because
// the decoded value is dereferenced directly.
template <typename Record>
QList<std::pair<PlanningStoreEntry, Record>> recordsOf(const PlanningStoreState &state, QStringView type)
{
    QList<std::pair<PlanningStoreEntry, Record>> records;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type == type)
            records.append({entry, *decodeCanonical<Record>(entry.payload)});
    }
    return records;
}

} // namespace

class PlanningBindingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // confirmingLocatesTheObject() compares a calendar title in English, so the language must
        // not depend on the machine.
        Localization::shared().setLanguage(Localization::Language::English);
        // The folder is replaced before the core, which is built on its path. Qt Test calls init()
        // for each data row too, so no row sees the bindings of the one before.
        m_folder.emplace();
        m_core.emplace(m_folder->path(), m_clock);
        PlanningStoreState state;
        // References that can be confirmed below. event-unknown is deliberately not among them,
        // and D1 is also the key of the note candidate used further down.
        put(state, object(R, u"event"_s), Types::object);
        put(state, object(u"event-S"_s, u"event"_s), Types::object);
        put(state, object(u"note-D1"_s, u"note"_s, {}, u"D1"_s), Types::object);
        put(state, object(u"contact-P"_s, u"contact"_s), Types::object);
        QVERIFY(m_core->save(state));
    }

    // The test asks for B in every row. Held A and read A gives B; held A but read C means the
    // binding has changed meanwhile, so A stays; nothing held and nothing read gives B.
    void updateBindings_data()
    {
        QTest::addColumn<std::optional<PlanningCandidate>>("held");
        QTest::addColumn<std::optional<PlanningCandidate>>("previous");
        QTest::addColumn<PlanningCandidate>("result");
        const PlanningCandidate a = localEvent(u"A"_s), b = localEvent(u"B"_s), c = localEvent(u"C"_s);
        QTest::newRow("held as read") << std::optional(a) << std::optional(a) << b;
        QTest::newRow("changed since read") << std::optional(a) << std::optional(c) << a;
        QTest::newRow("none held") << std::optional<PlanningCandidate>() << std::optional<PlanningCandidate>() << b;
    }

    void updateBindings()
    {
        QFETCH(std::optional<PlanningCandidate>, held);
        QFETCH(std::optional<PlanningCandidate>, previous);
        QFETCH(PlanningCandidate, result);
        PlanningStoreState state = *m_core->load();
        // No value means no entry in the map, which is a different case from an entry with an
        // empty candidate.
        if (held)
            state.bindings.insert(R, *held);
        // Held and read alike but not part of the update, so it must come through untouched: the
        // given map holds changes and is not the full set of bindings.
        state.bindings.insert(u"event-S"_s, localEvent(u"S"_s));
        QVERIFY(m_core->save(state));
        QMap<QString, PlanningCandidate> read{{u"event-S"_s, localEvent(u"S"_s)}};
        if (previous)
            read.insert(R, *previous);

        QVERIFY(m_core->updateBindings({{R, localEvent(u"B"_s)}}, read));
        // A new PlanningDatabase has no state in memory, so this reads what was written to the
        // file.
        const PlanningStoreState after = *PlanningDatabase(m_folder->path()).load();
        QCOMPARE(after.bindings.value(R), result);
        QCOMPARE(after.bindings.value(u"event-S"_s), localEvent(u"S"_s));
    }

    void unchangedBindingsAreNotSaved()
    {
        PlanningStoreState state = *m_core->load();
        state.bindings.insert(R, localEvent(u"A"_s));
        QVERIFY(m_core->save(state));
        // While this lock is held a save that has to write fails, so the success below shows that
        // nothing was written. The asked bindings equal the held ones, which settles it even
        // though the read map is empty.
        const PlanningWriteLock lock(m_core->database());
        QVERIFY(m_core->updateBindings(state.bindings, {}));
    }

    // An update that changed nothing is not worked out again for the same maps, but a held
    // binding changed since by another writer is taken into account.
    void anUnchangedUpdateStandsOnlyForTheSameHeldBindings()
    {
        const PlanningCandidate a = localEvent(u"A"_s), b = localEvent(u"B"_s), c = localEvent(u"C"_s);
        PlanningStoreState state = *m_core->load();
        state.bindings.insert(R, a);
        QVERIFY(m_core->save(state));
        // Read as C, held as A: changed since read, so B is not written.
        const QMap<QString, PlanningCandidate> asked {{R, b}};
        const QMap<QString, PlanningCandidate> read {{R, c}};
        // Succeeds without changing anything. The same two maps are passed again below, so an
        // answer remembered for the maps alone would wrongly be reused there.
        QVERIFY(m_core->updateBindings(asked, read));
        QCOMPARE(m_core->load()->bindings.value(R), a);
        // Another writer makes the held binding the one read: now B is written.
        state = *m_core->load();
        state.bindings.insert(R, c);
        QVERIFY(m_core->save(state));
        // The arguments are those of the first call; what differs is the held binding. It is now
        // C, equal to the one read, so B replaces it.
        QVERIFY(m_core->updateBindings(asked, read));
        QCOMPARE(PlanningDatabase(m_folder->path()).load()->bindings.value(R), b);
    }

    // A task cannot be confirmed for an event object, and a reference without a stored object is
    // refused with the same error.
    void confirmingAnotherKindFails()
    {
        const PlanningStoreState before = *m_core->load();
        for (const QString &reference : {R, u"event-unknown"_s}) {
            const auto confirmed = m_core->confirmCandidate(reference, candidate(PreviewObjectKind::Task, u"local-1"_s, u"cal-1"_s, u"x"_s));
            QVERIFY(!confirmed);
            QVERIFY(confirmed.error().is(PlanningError::UnsupportedRecord));
        }
        // The whole state is compared, so a calendar object or locator left behind by a refused
        // confirmation would show as well as a binding.
        QCOMPARE(*m_core->load(), before);
    }

    // Follows one confirmation through everything it stores: the binding, an object for the
    // calendar, the calendar's own binding and a locator for the event. The two later
    // confirmations then show what is reused and what is replaced.
    void confirmingLocatesTheObject()
    {
        // Set before the confirmation, because the calendar object takes its creation time from
        // this clock.
        m_clock.set(Date::fromUnixMilliseconds(1700000000000));
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"A"_s)));
        PlanningStoreState state = *PlanningDatabase(m_folder->path()).load();
        QCOMPARE(state.bindings.value(R), localEvent(u"A"_s));
        QCOMPARE(state.calendarBindings.size(), 1);
        const QString calendar = state.calendarBindings.firstKey();
        QVERIFY(calendar.startsWith(u"calendar-"));
        // Records of objects are named object- followed by the object's ID, so the key of the
        // calendar binding leads to the calendar's record.
        const auto calendarObject = decodeCanonical<PlanningObject>(state.records.value(u"object-"_s + calendar).payload);
        QCOMPARE(calendarObject->snapshot.title, u"Calendar / list"_s);
        QCOMPARE(calendarObject->createdAtMilliseconds, 1700000000000);
        auto locators = recordsOf<PlanningLocator>(state, Types::locator);
        QCOMPARE(locators.size(), 1);
        const PlanningLocator first = locators.first().second;
        // The locator names the calendar by the ID of its stored object and not by cal-1; the link
        // to cal-1 is kept in calendarBindings.
        QCOMPARE(first.payload, (PlanningLocator::Payload{u"event"_s, u"caldav"_s, u"ext-A"_s, calendar, {}}));
        QCOMPARE(first.locatorType, u"eventKit"_s);

        // The same choice again: located already.
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"A"_s)));
        // Comparing all records catches a second locator and also a needless rewrite that would
        // raise a generation.
        QCOMPARE(m_core->load()->records, state.records);

        // Another event of the same calendar: the old locator is revoked, the calendar reused.
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"B"_s)));
        state = *m_core->load();
        QCOMPARE(state.calendarBindings.size(), 1);
        locators = recordsOf<PlanningLocator>(state, Types::locator);
        QCOMPARE(locators.size(), 2);
        for (const auto &[entry, locator] : locators) {
            const bool old = locator.id == first.id;
            QCOMPARE(locator.revoked, old);
            // Revoking rewrites the old locator, taking it from generation 1 to 2, while the new
            // one starts at 1.
            QCOMPARE(entry.generation, old ? 2 : 1);
            QVERIFY(entry.dirty);
            if (!old)
                QCOMPARE(locator.payload.externalID, u"ext-B"_s);
        }
    }

    // When event-S already holds the item, confirming it for R records an identity edge from R to
    // event-S.
    void confirmingAnItemBoundElsewhereAliases()
    {
        PlanningStoreState state = *m_core->load();
        state.bindings.insert(u"event-S"_s, localEvent(u"A"_s));
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"A"_s)));
        // Repeated on purpose: the edge count below must still be 1.
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"A"_s)));
        const auto edges = recordsOf<PlanningExtensions::IdentityEdge>(*m_core->load(), Types::identityAlias);
        QCOMPARE(edges.size(), 1);
        QCOMPARE(edges.first().second.fromReferenceID, R);
        QCOMPARE(edges.first().second.toReferenceID, u"event-S"_s);
        QCOMPARE(edges.first().second.proof, u"userConfirmed"_s);
    }

    void confirmingAnExistingLocatorBindsItsCalendar()
    {
        PlanningStoreState state = *m_core->load();
        put(state, storeLocator(5, R, u"calendar-K"_s, u"ext-A"_s, u"event"_s), Types::locator);
        QVERIFY(m_core->save(state));
        // The stored locator already matches ext-A, so its calendar-K gets bound to the
        // candidate's cal-9 and no second locator or calendar is made.
        QVERIFY(m_core->confirmCandidate(R, localEvent(u"A"_s, u"cal-9"_s)));
        state = *m_core->load();
        QCOMPARE(state.calendarBindings, (QMap<QString, QString>{{u"calendar-K"_s, u"cal-9"_s}}));
        QCOMPARE(recordsOf<PlanningLocator>(state, Types::locator).size(), 1);
    }

    // A note leads to a document hint and a person to a contact locator. Neither creates a
    // calendar binding or an ordinary locator, but both are still bound.
    void itemsWithoutCalendarGetHintsOrContactLocators()
    {
        PlanningCandidate note = candidate(PreviewObjectKind::Note, u"D1"_s);
        note.documentKind = u"note"_s;
        QVERIFY(m_core->confirmCandidate(u"note-D1"_s, note));
        PlanningCandidate contact = candidate(PreviewObjectKind::Person, u"contact-1"_s);
        contact.contactEmail = u"ann@example.org"_s;
        QVERIFY(m_core->confirmCandidate(u"contact-P"_s, contact));
        const PlanningStoreState state = *m_core->load();
        QVERIFY(state.calendarBindings.isEmpty());
        QVERIFY(recordsOf<PlanningLocator>(state, Types::locator).isEmpty());
        QCOMPARE(recordsOf<PlanningExtensions::DocumentHint>(state, Types::documentHint).size(), 1);
        QCOMPARE(recordsOf<PlanningExtensions::ContactLocator>(state, Types::contactLocator).size(), 1);
        QCOMPARE(state.bindings.size(), 2);
    }

private:
    // Declared before the core, so it is destroyed after it; the core sees times set here after it
    // was built.
    FakeClock m_clock;
    std::optional<QTemporaryDir> m_folder;
    std::optional<PlanningStoreCore> m_core;
};

TALVOR_TEST_MAIN(PlanningBindingsTest)
#include "tst_planningbindings.moc"
