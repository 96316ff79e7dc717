/*
 * Checks entering a quick task, from the keyboard to the reminders store, with a fake store that
 * decides when and how an add ends. Store owns the draft and supplies both its services and the
 * lists on offer; the window or entry view is built on top of it. Pressing Return starts an add
 * that is recorded at once and then waits at the gate. The test can thus look at the pending
 * state, open the gate, and compare the outcome shown in the entry.
 */
#include "capture/view/QuickTaskEntryView.h"
#include "capture/view/QuickTaskWindow.h"

#include "platform/defaults/UserDefaults.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "tests/capture/model/OpenGate.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QCoroTask>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

StoreCalendar list(const QString &identifier, const QString &title)
{
    StoreCalendar made;
    made.identifier = identifier;
    made.title = title;
    return made;
}

// The reminders store behind the entry: each add waits for the gate; access and the answer
// are the test's.
struct Store {
    // The members build on each other: defaults needs the folder, and draft needs defaults, clock
    // and services(). Declared last, draft is also destroyed first, before what it uses.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    FakeClock clock{Date(800000000)};
    bool access = true;
    bool accept = true;
    int accessReads = 0;
    QList<std::pair<QString, std::optional<QString>>> added;
    std::shared_ptr<OpenGate> gate = std::make_shared<OpenGate>();
    // With the "Default" entry in front, the picker shows Default, Home and Work at indexes 0, 1
    // and 2.
    QList<StoreCalendar> lists{list(u"home"_s, u"Home"_s), list(u"work"_s, u"Work"_s)};
    QuickTaskDraft draft{defaults, services(), clock};

    // Runs while Store is still being constructed, which works because the closures merely keep
    // the pointer. Access, gate and accept are read at the time of a call, so a test can change
    // them later.
    QuickTaskServices services()
    {
        QuickTaskServices s;
        s.refreshAndCheckReminderAccess = [this] {
            ++accessReads;
            return access;
        };
        s.addReminder = [this](QString title, std::optional<QString> listID, std::optional<Date>) -> QCoro::Task<bool> {
            // Recorded before the wait, so a second add would show up even while the first is
            // pending.
            added.append({title, listID});
            // The local copy keeps this gate alive while the coroutine is suspended on its signal,
            // even if the member is replaced.
            const std::shared_ptr<OpenGate> held = gate;
            co_await qCoro(held.get(), &OpenGate::opened);
            // Read after the gate has opened, so the answer can be chosen until then.
            co_return accept;
        };
        return s;
    }

    // Evaluates access on every call and gives an empty list when it is denied.
    QuickTaskEntryView::WritableLists writable()
    {
        return [this] { return access ? lists : QList<StoreCalendar>(); };
    }
};

} // namespace

class QuickTaskEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screens_data() { addSchemeRows(); }

    void screens()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        Store store;
        QuickTaskWindow window(store.draft, store.writable());
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QuickTaskWindow::contentSize);
        QTest::keyClicks(window.entry()->field(), u"Pay rent"_s);
        // Turns on the due date so that the screenshot includes it.
        window.entry()->findChild<QCheckBox *>(u"capture.quickTask.hasDue"_s)->click();
        saveScreen(window, u"capture-quicktask"_s, scheme);

        // Refused: the red retry line under the kept text.
        store.accept = false;
        QTest::keyClick(window.entry()->field(), Qt::Key_Return);
        // The add resumes inside open() and gets the refusal, so the status can be checked on the
        // next line without waiting.
        store.gate->open();
        QVERIFY(window.entry()->status()->isVisible());
        saveScreen(window, u"capture-quicktask-failed"_s, scheme);
        applyScheme(Scheme::Light);
    }

    // Follows one entry through a blank title, a doubled Return, a successful add and the loss of
    // access.
    void returnTwiceAddsOnceAndTheListsFollowAccess()
    {
        Store store;
        QuickTaskEntryView entry(store.draft, store.writable());
        entry.show();
        QCOMPARE(store.accessReads, 1);
        QCOMPARE(entry.listPicker()->count(), 3);
        QCOMPARE(entry.listPicker()->itemText(0), u"Default"_s);
        QTest::keyClicks(entry.field(), u"  "_s);
        // Two spaces do not count as a title.
        QVERIFY(!entry.findChild<SymbolButton *>(u"capture.quickTask.add"_s)->isEnabled());
        QTest::keyClicks(entry.field(), u"call mum "_s);
        entry.listPicker()->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it itself.
        Q_EMIT entry.listPicker()->activated(2);
        QTest::keyClick(entry.field(), Qt::Key_Return);
        // The disabled field is what makes the second Return harmless.
        QVERIFY(!entry.field()->isEnabled());
        QTest::keyClick(entry.field(), Qt::Key_Return);
        store.gate->open();
        QCOMPARE(store.added.size(), 1);
        // The field held "  call mum " at this point; the title arrives trimmed, together with the
        // identifier of the list at index 2.
        QCOMPARE(store.added.first(), std::pair(u"call mum"_s, std::optional(u"work"_s)));
        QVERIFY(entry.field()->text().isEmpty() && entry.field()->isEnabled());
        QCOMPARE(entry.status()->text(), u"Task added"_s);
        // The list stays for the next task.
        QCOMPARE(entry.listPicker()->currentIndex(), 2);

        // Without access only "Default" is offered, read again at the next showing.
        store.access = false;
        entry.hide();
        entry.show();
        QCOMPARE(entry.listPicker()->count(), 1);
        // "Work" is no longer on offer. The picker shows no selection instead of passing to
        // "Default" unnoticed.
        QCOMPARE(entry.listPicker()->currentIndex(), -1);
    }
};

TALVOR_TEST_MAIN(QuickTaskEntryTest)
#include "tst_quicktaskentry.moc"
