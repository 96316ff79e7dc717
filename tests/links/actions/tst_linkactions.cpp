/*
 * Drives the drop actions against a real view model and store on a temporary file, while lambdas
 * stand in for the contacts lookup, the note guard and the toast display. A test builds its own
 * fixture, runs an action to its end with QCoro::waitFor, then compares the toast, the links held
 * by the view model and, where notes matter, a counter of note changes still open. The fixture
 * loads the links in its constructor, before an action can run. Links are looked up from the task
 * or event, so the checks also fix the stored direction: the dropped object is the target.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "links/actions/LinkActions.h"
#include "links/model/LinksViewModel.h"
#include "shell/model/ToastCenter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroTask>

#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Type = LinkObjectType;
using Event = LinkActions::Event;

namespace {

// The start is 2025-03-01T09:00:00Z, the text that eventDroppedOnTask expects in the link's
// metadata.
const Event review{u"tvevent1:eyJjYWxlbmRhcklEIjoiQyJ9"_s, u"Review"_s, Date::fromUnixSeconds(1740819600)};

// The actions over a links store in a temporary folder; notes in `deleting` are being
// deleted, contacts in `emails` are known to the contacts service.
struct Linking {
    // Members are initialised in the order they are declared, and later ones use earlier ones: the
    // path needs the folder, the links need path and clock, the actions need links, context and
    // clock. Keep that order when adding a member.
    QTemporaryDir root;
    QString path = root.filePath(u"object-links.json"_s);
    FakeClock clock{Date(760'000'000)};
    LinksViewModel links{std::make_unique<LinkStore>(path, clock)};
    ToastCenter toasts{clock};
    QSet<QString> deleting;
    // Two of the three lookup results have a contact here: one with an address and one with an
    // empty address. An identifier that isn't in the map, such as contact-3, gives the third, no
    // value at all.
    QMap<QString, QString> emails{{u"contact-1"_s, u"ann@example.com"_s}, {u"contact-2"_s, u""_s}};
    // Goes up when a note change is begun and down when it is ended. Zero at the end of a test
    // means that begins and ends balance: 1 would be a change left open, -1 an end without a
    // begin.
    int openNoteChanges = 0;
    LinkActions actions{links, context(), clock};

    // Waits for the first load, because the view model reports its links as unusable until a
    // reload has finished.
    Linking() { QCoro::waitFor(links.reload()); }

    // The lambdas capture this fixture, so it must outlive the actions built from them and must
    // not be moved. Calling it again gives a second set of actions the same toasts and counter,
    // which failedWriteSaysSo relies on.
    LinkActions::Context context()
    {
        return {
            [this](const QString &id) -> std::optional<QString> {
                // Keeps an unknown contact (no value) apart from a known one with an empty
                // address, so both paths can be tested.
                return emails.contains(id) ? std::optional(emails.value(id)) : std::nullopt;
            },
            [this](const QString &id) {
                // A refusal leaves the counter alone, so the action must not end a change that it
                // was refused.
                if (deleting.contains(id))
                    return false;
                ++openNoteChanges;
                return true;
            },
            [this](const QString &) { --openNoteChanges; },
            [this](const QString &message, bool isError) { toasts.show(message, isError); },
        };
    }

    // The toast shown, with "!" in front for an error.
    QString toast() const
    {
        // Gives a null string when no toast is shown. QString compares that equal to an empty one.
        if (!toasts.current())
            return {};
        return (toasts.current()->isError ? u"!"_s : u""_s) + toasts.current()->message;
    }

    QList<ObjectLink> linksOf(Type type, const QString &id) const { return links.outgoingLinks(type, id); }
};

// The folder is fixed, so folder-1 is what the metadata checks expect for a dropped note.
ContextDrag note(const QString &id, const QString &title = u"Agenda"_s)
{
    return ContextDrag{ContextDrag::Note{id, u"folder-1"_s, title}};
}

ContextDrag contact(const QString &id)
{
    return ContextDrag{ContextDrag::Contact{id, u"Ann"_s}};
}

} // namespace

// QTest needs both types registered to carry them as data columns and hand them back through
// QFETCH.
Q_DECLARE_METATYPE(talvor::ContextDrag)
Q_DECLARE_METATYPE(talvor::LinkActions::Event)

class LinkActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contactDroppedOnTask()
    {
        Linking linking;
        // The result is true for a new link and, further down, for a repeated drop as well: an
        // existing link counts as success.
        QVERIFY(QCoro::waitFor(linking.actions.linkObjectToReminder(contact(u"contact-1"_s), u"task-1"_s)));

        QCOMPARE(linking.toast(), u"Contact linked to the task"_s);
        const QList<ObjectLink> made = linking.linksOf(Type::Reminder, u"task-1"_s);
        QCOMPARE(made.size(), 1);
        QVERIFY(isUuidText(made.first().id));
        QCOMPARE(made.first().targetType, Type::Contact);
        QCOMPARE(made.first().targetID, u"contact-1"_s);
        // Exact equality works because the store and the actions share the fake clock, which this
        // test doesn't move.
        QCOMPARE(made.first().createdAt, linking.clock.now());
        // The name comes from the drag itself, the address from the contacts lookup in the
        // context.
        QCOMPARE(made.first().metadata, (QMap<QString, QString>{{u"name"_s, u"Ann"_s}, {u"email"_s, u"ann@example.com"_s}}));

        QVERIFY(QCoro::waitFor(linking.actions.linkObjectToReminder(contact(u"contact-1"_s), u"task-1"_s)));
        QCOMPARE(linking.toast(), u"Contact is already linked to this task"_s);
        // Compares whole links, so the repeated drop may neither add a second link nor change the
        // identifier, creation time or metadata of the first.
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s), made);
    }

    // An empty address and a missing contact must end alike: the link is made, and its metadata
    // has no email key rather than an empty one.
    void contactWithoutEmail_data()
    {
        QTest::addColumn<QString>("contactID");
        QTest::newRow("empty address") << u"contact-2"_s;
        QTest::newRow("unknown to the contacts service") << u"contact-3"_s;
    }

    void contactWithoutEmail()
    {
        QFETCH(QString, contactID);
        Linking linking;
        QCoro::waitFor(linking.actions.linkObjectToReminder(contact(contactID), u"task-1"_s));
        // QList::value(0) gives a default link when the list is empty, so a missing link shows up
        // as a failed comparison instead of an out-of-range access.
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).value(0).metadata,
                 (QMap<QString, QString>{{u"name"_s, u"Ann"_s}}));
    }

    void noteDroppedOnTask()
    {
        Linking linking;
        // Starts with an empty title on purpose. It is stored as an empty text, which the second
        // drop can then fill.
        QCoro::waitFor(linking.actions.linkObjectToReminder(note(u"note-1"_s, u""_s), u"task-1"_s));

        QCOMPARE(linking.toast(), u"Note linked to the task"_s);
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).value(0).metadata,
                 (QMap<QString, QString>{{u"title"_s, u""_s}, {u"folderID"_s, u"folder-1"_s}}));
        // The guard allowed this note, so a change begun for it must have been ended by the time
        // the action returns.
        QCOMPARE(linking.openNoteChanges, 0);

        // A new title merges into the link that exists.
        QCoro::waitFor(linking.actions.linkObjectToReminder(note(u"note-1"_s, u"Agenda"_s), u"task-1"_s));
        // The toast is the one for an existing link even though its title is updated by this drop.
        QCOMPARE(linking.toast(), u"Note is already linked to this task"_s);
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).value(0).metadata.value(u"title"_s), u"Agenda"_s);
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).size(), 1);
    }

    // A task without identifier has its own message; trouble with the note gives the general one
    // for saving. The leading "!" marks an error toast, as added by Linking::toast.
    void refusedDrops_data()
    {
        QTest::addColumn<ContextDrag>("payload");
        QTest::addColumn<QString>("reminderID");
        QTest::addColumn<QString>("toast");

        QTest::newRow("task without identifier") << note(u"note-1"_s) << u""_s << u"!Couldn't identify the reminder"_s;
        QTest::newRow("note without identifier") << note(u""_s) << u"task-1"_s << u"!Couldn't save the link"_s;
        QTest::newRow("note being deleted") << note(u"note-gone"_s) << u"task-1"_s << u"!Couldn't save the link"_s;
    }

    void refusedDrops()
    {
        QFETCH(ContextDrag, payload);
        QFETCH(QString, reminderID);
        QFETCH(QString, toast);

        Linking linking;
        // Inserted for each row, but it matters just to the one that drags note-gone.
        linking.deleting.insert(u"note-gone"_s);
        QVERIFY(!QCoro::waitFor(linking.actions.linkObjectToReminder(payload, reminderID)));

        QCOMPARE(linking.toast(), toast);
        QVERIFY(linking.links.links().isEmpty());
        // The folder starts empty, so a file here would mean that the store was written before the
        // drop was refused.
        QVERIFY(!QFileInfo::exists(linking.path));
        QCOMPARE(linking.openNoteChanges, 0);
    }

    void failedWriteSaysSo()
    {
        Linking linking;
        // Puts a document on disk that the store refuses to load, which blocks later writes. It
        // has to be there before the second view model reloads.
        QVERIFY(writeFileDurably(linking.path, R"({"version":2})").hasValue());
        // A second view model is needed because the fixture's own one has already loaded
        // successfully from an empty folder.
        LinksViewModel blocked(std::make_unique<LinkStore>(linking.path, linking.clock));
        QCoro::waitFor(blocked.reload());
        LinkActions actions(blocked, linking.context(), linking.clock);

        QVERIFY(!QCoro::waitFor(actions.linkObjectToReminder(contact(u"contact-1"_s), u"task-1"_s)));
        QCOMPARE(linking.toast(), u"!Couldn't save the link"_s);
        QVERIFY(!QCoro::waitFor(actions.linkNoteToEvent(u"note-1"_s, u"folder-1"_s, u"Agenda"_s, review)));
        QCOMPARE(linking.toast(), u"!Couldn't save the link"_s);
        QVERIFY(!QCoro::waitFor(actions.linkEventToTask(u"task-1"_s, review)));
        QCOMPARE(linking.toast(), u"!Couldn't save the link"_s);
        // The failed note link must still end a change it began; otherwise the counter would stay
        // at 1.
        QCOMPARE(linking.openNoteChanges, 0);
    }

    void noteDroppedOnEvent()
    {
        Linking linking;
        QCoro::waitFor(linking.actions.linkNoteToEvent(u"note-1"_s, u"folder-1"_s, u"Agenda"_s, review));

        QCOMPARE(linking.toast(), u"Note linked to the event"_s);
        // The note was dragged, yet the link runs from the event to the note, with the event's
        // identity as source.
        const QList<ObjectLink> made = linking.linksOf(Type::Event, *review.identity);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().targetID, u"note-1"_s);
        QCOMPARE(made.first().metadata,
                 (QMap<QString, QString>{{u"title"_s, u"Agenda"_s}, {u"folderID"_s, u"folder-1"_s}}));

        QCoro::waitFor(linking.actions.linkNoteToEvent(u"note-1"_s, u"folder-1"_s, u"Agenda"_s, review));
        QCOMPARE(linking.toast(), u"Note is already linked to this event"_s);
        QCOMPARE(linking.openNoteChanges, 0);
    }

    // The three causes share one message here, unlike in refusedDrops, where the missing task
    // identifier is told apart.
    void noteRefusedByEvent_data()
    {
        QTest::addColumn<QString>("noteID");
        QTest::addColumn<Event>("event");

        QTest::newRow("note without identifier") << u""_s << review;
        QTest::newRow("note being deleted") << u"note-gone"_s << review;
        // An event may lack an identity. There is then nothing to store as the link's source, so
        // the note can't be linked.
        QTest::newRow("event without identity") << u"note-1"_s << Event{std::nullopt, u"Review"_s, std::nullopt};
    }

    void noteRefusedByEvent()
    {
        QFETCH(QString, noteID);
        QFETCH(Event, event);

        Linking linking;
        linking.deleting.insert(u"note-gone"_s);
        QCoro::waitFor(linking.actions.linkNoteToEvent(noteID, u"folder-1"_s, u"Agenda"_s, event));

        QCOMPARE(linking.toast(), u"!Couldn't link the note"_s);
        QVERIFY(!QFileInfo::exists(linking.path));
        QCOMPARE(linking.openNoteChanges, 0);
    }

    void eventDroppedOnTask()
    {
        Linking linking;
        QCoro::waitFor(linking.actions.linkEventToTask(u"task-1"_s, review));

        QCOMPARE(linking.toast(), u"Event linked to the task"_s);
        // The start is stored as UTC text in ISO form: 1740819600 seconds become
        // 2025-03-01T09:00:00Z.
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).value(0).metadata,
                 (QMap<QString, QString>{{u"title"_s, u"Review"_s}, {u"startDate"_s, u"2025-03-01T09:00:00Z"_s}}));

        // Has the same identity but no title and no start, so finding the existing link can't
        // depend on those two.
        QCoro::waitFor(linking.actions.linkEventToTask(u"task-1"_s, Event{review.identity, u""_s, std::nullopt}));
        QCOMPARE(linking.toast(), u"Event is already linked to this task"_s);
        // An empty title is not merged; the start stays.
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-1"_s).value(0).metadata.value(u"startDate"_s),
                 u"2025-03-01T09:00:00Z"_s);

        // The same bare event on a task without links makes a new one: the empty title is stored,
        // while the missing start leaves out its key.
        QCoro::waitFor(linking.actions.linkEventToTask(u"task-2"_s, Event{review.identity, u""_s, std::nullopt}));
        QCOMPARE(linking.linksOf(Type::Reminder, u"task-2"_s).value(0).metadata,
                 (QMap<QString, QString>{{u"title"_s, u""_s}}));

        QCoro::waitFor(linking.actions.linkEventToTask(u"task-3"_s, Event{std::nullopt, u"Review"_s, std::nullopt}));
        QCOMPARE(linking.toast(), u"!Couldn't link the event"_s);
        QVERIFY(linking.linksOf(Type::Reminder, u"task-3"_s).isEmpty());
    }
};

TALVOR_TEST_MAIN(LinkActionsTest)
#include "tst_linkactions.moc"
