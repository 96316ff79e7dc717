/*
 * Starts a whole environment in a temporary home, has it store a note and a link, then walks the
 * storage folders and looks up an owning kind for each file found. The environment lives in an
 * inner block, so it is destroyed before the walk begins. The walk and the lookup use the same set
 * of locations.
 */
#include "app/AppEnvironment.h"
#include "settings/localdata/LocalDataInventory.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

// Every file the running program writes into its own folders belongs to a part of the local
// data, so that the inventory shows it and its deletion takes it away.
class LocalDataCoverageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFileTheStoresWriteBelongsToAPart()
    {
        std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
        QVERIFY(locations);
        // Checked before the environment starts, so that folders outside the temporary home end
        // the test before anything is written there.
        QVERIFY(locations->dataDirectory.startsWith(test::temporaryHome()));
        {
            test::EnvironmentFixture world;
            AppEnvironment &environment = world.environment();
            world.run(environment.start());
            world.run(environment.startMaintenance());
            std::optional<NotesViewModel::CreatedNote> note;
            // The coroutine reaches its captures through the closure, a temporary that dies with
            // this statement, so it must have finished when run returns.
            world.run([&]() -> QCoro::Task<> {
                note = co_await environment.notes().createNote(u"<p>Budget</p>"_s, std::nullopt, NoteKind::Note);
            }());
            QVERIFY(note);
            world.run([&]() -> QCoro::Task<> {
                ObjectLink link;
                link.id = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s;
                link.sourceID = u"reminder-1"_s;
                link.targetID = note->noteID;
                co_await environment.links().add(link);
            }());
            world.run([&]() -> QCoro::Task<> { co_await environment.notes().flushAllPendingEdits(); }());
        }

        QStringList uncovered;
        int files = 0;
        for (const QString &root : locations->roots()) {
            // Hidden and system entries are asked for too, as a plain file filter would pass over
            // dot files.
            QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                const QString path = walk.next();
                ++files;
                if (!LocalDataInventory::owningKind(path, *locations))
                    uncovered.append(path);
            }
        }
        // A walk that finds nothing would leave the list empty and pass, hence the demand for at
        // least six files.
        QVERIFY2(files > 5, "the environment wrote hardly anything: the walk looks in the wrong place");
        QVERIFY2(uncovered.isEmpty(), qPrintable(uncovered.join(u'\n')));
    }
};

TALVOR_TEST_MAIN(LocalDataCoverageTest)
#include "tst_localdatacoverage.moc"
