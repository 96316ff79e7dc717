/*
 * Drives the sheet for a new reminder through its real widgets and records what it asks its host
 * to create. A press of the button or Return calls the host's create function, whose answer
 * decides whether the sheet closes or can be used again. The host answers without suspending, so
 * the tests can check the outcome right after the click.
 */
#include "reminders/sidebar/view/NewReminderSheet.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The arguments of one creation as the sheet sent them, before any trimming.
struct Call {
    QString title;
    std::optional<QString> listID;
    std::optional<Date> due;
};

// A host that answers every creation at once, refusing an empty title.
struct Host {
    QList<Call> calls;
    int closes = 0;
    bool answer = true;

    // The returned function keeps a pointer to this host, so the host must outlive the sheet; the
    // tests declare it first for that reason.
    NewReminderSheet::Create create()
    {
        return [this](QString title, std::optional<QString> listID, std::optional<Date> due) -> QCoro::Task<bool> {
            // Recorded before the answer, so refused creations count as calls too.
            calls.append({title, listID, due});
            co_return answer && !title.trimmed().isEmpty();
        };
    }
};

// Work comes first and is the sheet's initial choice; index 1 in the picker is Home.
QList<StoreCalendar> lists()
{
    StoreCalendar work;
    work.identifier = u"L-work"_s;
    work.title = u"Work"_s;
    StoreCalendar home;
    home.identifier = u"L-home"_s;
    home.title = u"Home"_s;
    return {work, home};
}

} // namespace

class NewReminderSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsWithTheChosenListAndNoDueDateUnlessAsked()
    {
        Host host;
        NewReminderSheet sheet(lists(), host.create(), [&] { ++host.closes; });
        QCOMPARE(sheet.listID(), std::optional(u"L-work"_s));
        QVERIFY(!sheet.createButton()->isEnabled());
        QTest::keyClicks(sheet.titleField(), u"  Call Anna  "_s);
        QVERIFY(sheet.createButton()->isEnabled());
        sheet.listPicker()->setCurrentIndex(1);
        // A due date switched on and off again is not sent.
        sheet.dueSwitch()->setChecked(true);
        sheet.dueSwitch()->setChecked(false);
        sheet.createButton()->click();
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(host.calls.at(0).title, u"  Call Anna  "_s);
        QCOMPARE(host.calls.at(0).listID, std::optional(u"L-home"_s));
        QCOMPARE(host.calls.at(0).due, std::nullopt);
        // A success closes the sheet; a second press while it goes does nothing.
        QCOMPARE(host.closes, 1);
        // Stays true after a success, unlike after a refusal; this is what makes the second
        // create() do nothing.
        QVERIFY(sheet.isSaving());
        sheet.create();
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(host.closes, 1);
    }

    // The modal that opens the sheet focuses it: what is typed at once lands in the title.
    void typingAtOnceGoesIntoTheTitle()
    {
        Host host;
        QWidget window;
        auto *sheet = new NewReminderSheet(lists(), host.create(), [&] { ++host.closes; }, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus goes to the sheet, not the field, so the keys reach the title only if the sheet
        // passes it on. The window must be active first, or there may be no focus widget to type
        // into.
        sheet->setFocus(Qt::PopupFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), u"Call Anna"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(host.calls.at(0).title, u"Call Anna"_s);
        QCOMPARE(host.closes, 1);
    }

    void aFailedCreationCanBeTriedAgain()
    {
        Host host;
        host.answer = false;
        NewReminderSheet sheet(lists(), host.create(), {});
        QTest::keyClicks(sheet.titleField(), u"Call Anna"_s);
        sheet.dueSwitch()->setChecked(true);
        sheet.createButton()->click();
        // A refusal ends the saving state and keeps the typed title, so the same button works
        // again.
        QVERIFY(!sheet.isSaving());
        QVERIFY(sheet.createButton()->isEnabled());
        QVERIFY(host.calls.at(0).due.has_value());
        QCOMPARE(sheet.titleField()->text(), u"Call Anna"_s);
    }

    void returnWithOnlySpacesAsksTheHost()
    {
        Host host;
        NewReminderSheet sheet({}, host.create(), {});
        // With no lists to choose from there is no list id, and the creation is still sent.
        QCOMPARE(sheet.listID(), std::nullopt);
        QTest::keyClicks(sheet.titleField(), u"   "_s);
        QVERIFY(!sheet.createButton()->isEnabled());
        // Return does not go through the disabled button: the host is asked, refuses the blank
        // title, and the sheet is ready again.
        QTest::keyClick(sheet.titleField(), Qt::Key_Return);
        QCOMPARE(host.calls.size(), 1);
        QVERIFY(!sheet.isSaving());
    }
};

TALVOR_TEST_MAIN(NewReminderSheetTest)
#include "tst_newremindersheet.moc"
