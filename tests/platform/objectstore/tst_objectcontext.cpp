/*
 * Tests ObjectContext over a SQLite store that is created anew in a temporary folder for each
 * test. Most tests put rows in place with insertTasks(), fetch them as shared objects, change them
 * and then save or roll back. To learn what really reached the database, they open a second
 * context on the same store, because the first one would answer with the objects it already holds.
 * Fetch results are expected in order of insertion, with unsaved objects last, and the comparisons
 * of names depend on it.
 */
#include "core/sqlite/SqliteDatabase.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/ObjectStore.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// A typed object, as an application entity class would be.
class Task : public ManagedObject {
public:
    using ManagedObject::ManagedObject;
    // A name may be missing, so the result stays optional. minutes is a required attribute and
    // falls back to 0 only while it has been given no value.
    std::optional<QString> name() const { return valueAs<QString>(entity().attributeIndex(u"name")); }
    double minutes() const { return valueAs<double>(entity().attributeIndex(u"minutes")).value_or(0); }
};

// The third field of an attribute says whether it may go without a value and the fourth is its
// default: a new task has 0.0 minutes and isn't done, but has no name. Each call builds a new
// model, so a context over a store takes the store's own instance.
std::shared_ptr<const ObjectModel> taskModel()
{
    return std::make_shared<ObjectModel>(
        u"Tasks"_s, 1,
        QList{EntityDescription::makeOf<Task>(u"Task"_s, {{u"name"_s, AttributeType::Text, true, {}, true},
                                                          {u"minutes"_s, AttributeType::Double, false, 0.0, false},
                                                          {u"done"_s, AttributeType::Boolean, false, false, false},
                                                          {u"due"_s, AttributeType::Date, true, {}, false},
                                                          {u"payload"_s, AttributeType::Data, true, {}, false}})});
}

FetchRequest named(const QString &name, std::optional<int> limit = std::nullopt)
{
    return {u"Task"_s, Predicate::equal(u"name"_s, name), limit};
}

FetchRequest all()
{
    return {u"Task"_s, {}, {}};
}

// std::get throws if the variant holds no string, so pass only objects that have a name.
QStringList namesOf(const QList<std::shared_ptr<ManagedObject>> &objects)
{
    QStringList names;
    for (const auto &object : objects)
        names.append(std::get<QString>(object->value(u"name")));
    return names;
}

} // namespace

class ObjectContextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function. The context goes before the store it uses, and
    // both go before emplace() deletes the previous folder, so the database isn't open when its
    // file is removed.
    void init()
    {
        m_context.reset();
        m_store.reset();
        m_root.emplace();
        m_store = ObjectStore::load(StoreDescription::sqlite(m_root->filePath(u"Tasks.sqlite"_s)), taskModel()).value();
        m_context = std::make_unique<ObjectContext>(m_store->model(), m_store);
    }

    void insertedObjectsHaveTheirClassDefaultsAndRoundTrip()
    {
        // The cast succeeds only if the context created the class that makeOf registered for the
        // entity, and not a plain ManagedObject.
        const auto task = std::dynamic_pointer_cast<Task>(m_context->insert(u"Task"));
        QVERIFY(task);
        QVERIFY(task->isInserted());
        QCOMPARE(task->value(u"done"), AttributeValue(false));
        QVERIFY(!m_context->insert(u"Unknown"));
        QVERIFY(task->setValue(u"name", u"Пн 🙂"_s));
        QVERIFY(task->setValue(u"minutes", 12.5));
        // 0.25 and 12.5 have exact binary forms, so the values can be compared for equality after
        // the round trip.
        QVERIFY(task->setValue(u"due", Date(800000000.25)));
        // The length is given because the first byte is zero, which would otherwise end the data
        // at once.
        QVERIFY(task->setValue(u"payload", QByteArray("\0\x01", 2)));
        // A value of the wrong type or for an unknown attribute is refused at once by the return
        // value, without waiting for save().
        QVERIFY(!task->setValue(u"minutes", u"twelve"_s));
        QVERIFY(!task->setValue(u"missing", 1.0));
        QVERIFY(m_context->save().hasValue());
        QVERIFY(task->isRegistered());
        QVERIFY(task->primaryKey() > 0);

        // A new context holds no objects yet, so the values compared below have been read from the
        // database.
        ObjectContext fresh(m_store->model(), m_store);
        const auto fetched = fresh.fetch(all()).value();
        QCOMPARE(fetched.size(), 1);
        QVERIFY(std::dynamic_pointer_cast<Task>(fetched[0]));
        for (int i = 0; i < taskModel()->entities()[0]->attributes().size(); ++i)
            QCOMPARE(fetched[0]->value(i), task->value(i));
    }

    void oneObjectPerRow()
    {
        insertTasks({u"a"_s, u"b"_s});
        const auto first = m_context->fetch(named(u"a"_s)).value();
        const auto again = m_context->fetch(all()).value();
        QCOMPARE(first.size(), 1);
        QCOMPARE(again.size(), 2);
        // Two fetches with different conditions return the same object for one row, so a change
        // made through one result is seen through the other.
        QCOMPARE(first[0].get(), again[0].get());
    }

    // The database still holds a, b and c, and the context must lay its changes over them. The
    // first row is stored as a but now counts as renamed, b is gone, and the new a exists only in
    // memory.
    void fetchSeesUnsavedChanges()
    {
        insertTasks({u"a"_s, u"b"_s, u"c"_s});
        const auto objects = m_context->fetch(all()).value();
        objects[0]->setValue(u"name", u"renamed"_s);
        m_context->deleteObject(objects[1]);
        const auto added = m_context->insert(u"Task");
        added->setValue(u"name", u"a"_s);

        QCOMPARE(namesOf(m_context->fetch(all()).value()), (QStringList{u"renamed"_s, u"c"_s, u"a"_s}));
        QCOMPARE(namesOf(m_context->fetch(named(u"a"_s)).value()), QStringList{u"a"_s});
        // The stored row named a no longer matches because of its unsaved name, so the one hit is
        // the new object.
        QCOMPARE(m_context->fetch(named(u"a"_s)).value()[0].get(), added.get());
        QCOMPARE(namesOf(m_context->fetch(named(u"renamed"_s)).value()), QStringList{u"renamed"_s});
        QVERIFY(m_context->fetch(named(u"b"_s)).value().isEmpty());
        // A limit counts the unsaved objects too.
        QCOMPARE(m_context->fetch({u"Task"_s, {}, 2}).value().size(), 2);
        // Both the renamed and the new object match; the limit of 1 keeps the saved one, which
        // comes first.
        QCOMPARE(namesOf(m_context->fetch({u"Task"_s, Predicate::notEqual(u"name"_s, u"c"_s), 1}).value()),
                 QStringList{u"renamed"_s});
    }

    // One row is named a and the other has no name. Having no value is treated as a value that can
    // be compared, so each of the first three conditions finds exactly one row.
    void predicatesTreatNoValueAsAValue()
    {
        insertTasks({u"a"_s});
        m_context->insert(u"Task");
        QVERIFY(m_context->save().hasValue());
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::equal(u"name"_s, {}), {}}).value().size(), 1);
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::notEqual(u"name"_s, {}), {}}).value().size(), 1);
        // Finds the row without a name. A plain SQL <> yields NULL for it and would leave it out.
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::notEqual(u"name"_s, u"a"_s), {}}).value().size(), 1);
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::equal(u"name"_s, u"a"_s) && Predicate::equal(u"done"_s, true), {}})
                     .value()
                     .size(),
                 0);
        // The text is compared as a value. If it became part of the statement, the condition would
        // hold for both rows.
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::equal(u"name"_s, u"x' OR 1=1 --"_s), {}}).value().size(), 0);
        // An unknown attribute or entity is reported as an error, so a misspelt name can't pass
        // for an empty result.
        QCOMPARE(m_context->fetch({u"Task"_s, Predicate::equal(u"nope"_s, 1.0), {}}).error().kind,
                 ObjectStoreError::Kind::ReadFailed);
        QCOMPARE(m_context->fetch({u"Nope"_s, {}, {}}).error().kind, ObjectStoreError::Kind::ReadFailed);
    }

    void dirtyTrackingAndRollback()
    {
        insertTasks({u"a"_s, u"b"_s});
        QVERIFY(!m_context->hasChanges());
        const auto objects = m_context->fetch(all()).value();
        objects[0]->setValue(u"minutes", 30.0);
        QVERIFY(m_context->hasChanges());
        // 0.0 is the default that insertTasks() saved. Whether there are changes is decided by
        // comparing with the saved value, not by setValue() having been called.
        objects[0]->setValue(u"minutes", 0.0);
        QVERIFY2(!m_context->hasChanges(), "a value set back to the saved one is no change");

        objects[0]->setValue(u"minutes", 45.0);
        m_context->deleteObject(objects[1]);
        const auto added = m_context->insert(u"Task");
        // Undoes three kinds of change at once: the edited value returns to the saved one, the
        // deleted object is registered again and the inserted one is let go. The test's pointer
        // keeps that last object alive, but it belongs to no state any more.
        m_context->rollback();
        QVERIFY(!m_context->hasChanges());
        QCOMPARE(objects[0]->value(u"minutes"), AttributeValue(0.0));
        QVERIFY(objects[1]->isRegistered());
        QVERIFY(!added->isInserted() && !added->isRegistered());
        QCOMPARE(m_context->fetch(all()).value().size(), 2);
    }

    void saveWritesEverythingAndSignals()
    {
        insertTasks({u"a"_s, u"b"_s, u"c"_s});
        QSignalSpy saved(m_context.get(), &ObjectContext::saved);
        // Saving without changes succeeds and sends no signal, so listeners aren't woken for
        // nothing.
        QVERIFY(m_context->save().hasValue());
        QCOMPARE(saved.count(), 0);

        const auto objects = m_context->fetch(all()).value();
        objects[0]->setValue(u"minutes", 5.0);
        m_context->deleteObject(objects[1]);
        m_context->insert(u"Task")->setValue(u"name", u"d"_s);
        QVERIFY(m_context->save().hasValue());
        QCOMPARE(saved.count(), 1);
        const auto changes = saved.at(0).at(0).value<ObjectChanges>();
        QCOMPARE(namesOf(changes.updated), QStringList{u"a"_s});
        // A deleted object can still be read by whoever receives the signal.
        QCOMPARE(namesOf(changes.deleted), QStringList{u"b"_s});
        QCOMPARE(namesOf(changes.inserted), QStringList{u"d"_s});
        QVERIFY(!m_context->hasChanges());

        ObjectContext fresh(m_store->model(), m_store);
        const auto stored = fresh.fetch(all()).value();
        QCOMPARE(namesOf(stored), (QStringList{u"a"_s, u"c"_s, u"d"_s}));
        QCOMPARE(stored[0]->value(u"minutes"), AttributeValue(5.0));
    }

    // One save has to update a, delete b and insert a row that the database refuses. It must take
    // effect as a whole or not at all, so the update and the deletion may not stay behind.
    void failedSaveWritesNothingAndKeepsTheChanges()
    {
        insertTasks({u"a"_s, u"b"_s});
        {
            // The second connection is closed at the end of this block, before the context saves.
            SqliteDatabase other = SqliteDatabase::open(m_root->filePath(u"Tasks.sqlite"_s)).value();
            QVERIFY(other.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON Task WHEN NEW.name = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s)
                        .hasValue());
        }
        const auto objects = m_context->fetch(all()).value();
        objects[0]->setValue(u"minutes", 9.0);
        m_context->deleteObject(objects[1]);
        const auto bad = m_context->insert(u"Task");
        bad->setValue(u"name", u"bad"_s);
        QSignalSpy saved(m_context.get(), &ObjectContext::saved);
        const auto result = m_context->save();
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().kind, ObjectStoreError::Kind::SaveFailed);
        QVERIFY(result.error().detail.contains(u"refused"_s));
        QCOMPARE(saved.count(), 0);
        // The changes stay pending after the failure, so the caller can correct them and save
        // again or roll back.
        QVERIFY(m_context->hasChanges());
        QVERIFY(bad->isInserted());

        ObjectContext fresh(m_store->model(), m_store);
        const auto stored = fresh.fetch(all()).value();
        QCOMPARE(namesOf(stored), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(stored[0]->value(u"minutes"), AttributeValue(0.0));

        m_context->rollback();
        QCOMPARE(objects[0]->value(u"minutes"), AttributeValue(0.0));
        // The rollback has dropped the refused object, so this save doesn't run into the trigger
        // again.
        QVERIFY(m_context->save().hasValue());
    }

    void missingRequiredValueIsRefused()
    {
        const auto task = m_context->insert(u"Task");
        // Clearing a required attribute is accepted here and refused only by save(), whose error
        // names the entity and the attribute.
        QVERIFY(task->setValue(u"minutes", AttributeValue()));
        const auto result = m_context->save();
        QCOMPARE(result.error().kind, ObjectStoreError::Kind::InvalidValue);
        QVERIFY(result.error().detail.contains(u"Task.minutes"_s));
    }

    void storedChangesReachUnchangedAttributesOnly()
    {
        insertTasks({u"a"_s});
        const auto object = m_context->fetch(all()).value()[0];
        object->setValue(u"minutes", 10.0);

        ObjectContext other(m_store->model(), m_store);
        const auto elsewhere = other.fetch(all()).value()[0];
        elsewhere->setValue(u"minutes", 20.0);
        elsewhere->setValue(u"done", true);
        QVERIFY(other.save().hasValue());

        // Called for its effect on the object already held: the fetch brings in what the other
        // context saved. The done attribute was untouched and takes the stored value, while the
        // unsaved 10.0 stays.
        m_context->fetch(all()).value();
        QCOMPARE(object->value(u"minutes"), AttributeValue(10.0));
        QCOMPARE(object->value(u"done"), AttributeValue(true));
        m_context->rollback();
        // Rolling back leads to the 20.0 now stored, not to the 0.0 the object was first loaded
        // with.
        QCOMPARE(object->value(u"minutes"), AttributeValue(20.0));
    }

    void resetLetsGoOfObjects()
    {
        insertTasks({u"a"_s});
        const auto before = m_context->fetch(all()).value()[0];
        m_context->reset();
        const auto after = m_context->fetch(all()).value()[0];
        // The old object is still held here, so its address can't have been reused and the
        // comparison is meaningful.
        QVERIFY(before.get() != after.get());
        QVERIFY(!before->isRegistered());
        // An object that was let go can still be changed, but the context takes no notice of it.
        before->setValue(u"minutes", 3.0);
        QVERIFY(!m_context->hasChanges());
    }

    void withoutStoreEverythingFails()
    {
        ObjectContext context(taskModel(), nullptr);
        QCOMPARE(context.fetch(all()).error().kind, ObjectStoreError::Kind::NoStore);
        // With nothing to write, no store is needed; it takes the insert below to make save()
        // fail.
        QVERIFY(context.save().hasValue());
        context.insert(u"Task");
        QCOMPARE(context.save().error().kind, ObjectStoreError::Kind::NoStore);
    }

private:
    // Sets only the name and saves, so the rows have the default 0.0 minutes and aren't done, and
    // the context starts out without changes.
    void insertTasks(const QStringList &names)
    {
        for (const QString &name : names)
            m_context->insert(u"Task")->setValue(u"name", name);
        QVERIFY(m_context->save().hasValue());
    }

    // Members are destroyed in reverse order, so the folder outlives the store and the store
    // outlives the context.
    std::optional<QTemporaryDir> m_root;
    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<ObjectContext> m_context;
};

TALVOR_TEST_MAIN(ObjectContextTest)
#include "tst_objectcontext.moc"
