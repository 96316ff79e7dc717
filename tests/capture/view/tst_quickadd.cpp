/*
 * Drives the quick add panel with simulated keys and clicks and checks what reaches the model, the
 * services and the screen. Each test builds a QuickAddShown, which hosts the view in a modal and
 * answers service calls with fakes that record titles and count closings. Typed text goes to the
 * fake parser on Return and comes back as two fixed drafts, which are then cancelled or added. The
 * model can change before the view has caught up, so tests wait for the drafts and call
 * settleQuickAdd() before they look up buttons.
 */
#include "voice/dictation/view/DictationEngineNote.h"
#include "capture/view/DraftCardView.h"
#include "capture/view/ManualFormView.h"
#include "capture/view/QuickAddView.h"

#include "platform/eventstore/CalendarQColor.h"
#include "toolkit/GlassModal.h"
#include "toolkit/Motion.h"
#include "tests/capture/model/FakeDictation.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// 2026-03-02 13:07:29 in Berlin.
constexpr double quickAddMonday = 794146049;

// One calendar per kind, given both to the card rules and to the manual form. "work" has to match
// what defaultEventCalendar returns, or the default would name a calendar that is not offered.
QList<StoreCalendar> offeredFor(DraftKind kind)
{
    StoreCalendar calendar;
    calendar.identifier = kind == DraftKind::Reminder ? u"inbox"_s : u"work"_s;
    calendar.title = kind == DraftKind::Reminder ? u"Inbox"_s : u"Work"_s;
    calendar.color = calendarColor(kind == DraftKind::Reminder ? QColor(255, 149, 0) : QColor(88, 86, 214));
    return {calendar};
}

// "buy milk tomorrow and call Anna" as the parser reads it.
QList<CaptureDraft> parsed()
{
    CaptureDraft milk;
    milk.title = u"Buy milk"_s;
    // One day after 13:07:29, less 4049 seconds (1 h 7 min 29 s), is 12:00:00 on Tuesday.
    milk.start = Date(quickAddMonday + 86400 - 4049);
    CaptureDraft call;
    call.kind = DraftKind::Event;
    call.title = u"Call Anna"_s;
    // 3151 seconds are 52 min 31 s, which takes 13:07:29 to 14:00:00 on Tuesday; the call then
    // ends at 14:30.
    call.start = Date(quickAddMonday + 86400 + 3151);
    call.end = call.start->addingSeconds(1800);
    return {milk, call};
}

void settleQuickAdd()
{
    // Handling one event can post others, so several rounds are run.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        // processEvents() does not carry out deletions asked for with deleteLater(), so they are
        // sent explicitly; a widget waiting for deletion could otherwise still be found by
        // findChild().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Member order matters, as members are built top down and destroyed bottom up. clock and voice
// come before model, which receives their addresses, and window comes after model, rules and
// motion, so the modal it owns is destroyed while those still exist. The service lambdas keep a
// raw pointer to this object, so it must stay at one address for its whole life.
struct QuickAddShown {
    FakeClock clock{Date(quickAddMonday)};
    DraftCardRules rules{offeredFor, clock};
    QStringList parses;
    QStringList created;
    QStringList reminders;
    QList<EditTarget> events;
    int closes = 0;
    int speechSettingsOpened = 0;
    FakeDictation voice;
    QuickAddModel model;
    Motion motion;
    QWidget window;
    QuickAddView *view = nullptr;

    static QuickAddServices services(QuickAddShown *self)
    {
        QuickAddServices s;
        // Gives the same two drafts whatever text comes in, so a test may type just "x". The body
        // awaits nothing, so it never suspends halfway.
        s.parse = [self](QString text, Date) -> QCoro::Task<QList<CaptureDraft>> {
            self->parses.append(text);
            co_return parsed();
        };
        s.adds.createItem = [self](CaptureDraft, QString title) -> QCoro::Task<bool> {
            self->created.append(title);
            co_return true;
        };
        // This callback, manual.close and the one given to the view raise the same counter, so a
        // count of 1 also shows that no second route fired. They do nothing but count, so the
        // window stays open and a test can go on after a close.
        s.adds.finished = [self] { ++self->closes; };
        s.manual.items.addReminder = [self](QString title, std::optional<QString>, std::optional<Date>, QString,
                                            std::optional<RecurrenceRule>) -> QCoro::Task<bool> {
            self->reminders.append(title);
            co_return true;
        };
        s.manual.items.createEvent = [self](EditTarget target) -> QCoro::Task<bool> {
            self->events.append(target);
            co_return true;
        };
        s.manual.items.defaultEventCalendar = [] { return std::optional(u"work"_s); };
        s.manual.offered = offeredFor;
        // The free slot is two hours after the moment asked for; the other two arguments are
        // ignored.
        s.manual.firstFreeSlot = [](Date from, int, double) -> QCoro::Task<std::optional<Date>> {
            co_return std::optional(from.addingSeconds(7200));
        };
        s.manual.close = [self] { ++self->closes; };
        s.dictation = &self->voice;
        s.openSpeechModelSettings = [self] { ++self->speechSettingsOpened; };
        s.clock = &self->clock;
        return s;
    }

    explicit QuickAddShown(QSize size) : model(services(this))
    {
        motion.setReduceMotion(true);
        window.resize(size);
        auto *modal = new GlassModal(motion, &window);
        // The modal takes its size from the window, so the resize has to come first.
        modal->setGeometry(window.rect());
        view = new QuickAddView(model, rules, [this] { ++closes; });
        modal->setContent(view);
        window.show();
        modal->present();
    }
};

} // namespace

class QuickAddViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(900, 600), QSize(1180, 770)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + u" light"_s)) << Scheme::Light << size;
            QTest::newRow(qPrintable(name + u" dark"_s)) << Scheme::Dark << size;
        }
    }

    void screens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        applyScheme(scheme);
        QuickAddShown shown(size);
        QTest::keyClicks(shown.view->field(), u"buy milk tomorrow and call Anna"_s);
        QTest::keyClick(shown.view->field(), Qt::Key_Return);
        QTRY_COMPARE(shown.model.drafts().size(), 2);
        settleQuickAdd();
        QCOMPARE(shown.parses, QStringList{u"buy milk tomorrow and call Anna"_s});
        QVERIFY(shown.view->findChild<QPushButton *>(u"capture.quickAdd.addAll"_s));
        QVERIFY(shown.window.rect().contains(shown.view->geometry()));
        saveScreen(shown.window, u"capture-quickadd-%1x%2"_s.arg(size.width()).arg(size.height()), scheme);
        // applyScheme() is given no window, so the scheme outlasts the objects of this test. Light
        // is put back for the tests that do not set a scheme themselves.
        applyScheme(Scheme::Light);
    }

    void manualFormScreens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<DraftKind>("kind");
        for (const DraftKind kind : {DraftKind::Reminder, DraftKind::Event}) {
            const QString name = kind == DraftKind::Reminder ? u"reminder"_s : u"event"_s;
            QTest::newRow(qPrintable(name + u" light"_s)) << Scheme::Light << kind;
            QTest::newRow(qPrintable(name + u" dark"_s)) << Scheme::Dark << kind;
        }
    }

    void manualFormScreens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(DraftKind, kind);
        applyScheme(scheme);
        QuickAddShown shown(QSize(900, 600));
        ManualFormView *form = shown.view->manualForm();
        QVERIFY(form->isVisible());
        shown.model.manualForm().setKind(kind);
        QTest::keyClicks(form->titleField(), u"Dentist"_s);
        if (kind == DraftKind::Event)
            QTest::mouseClick(form->findChild<QPushButton *>(u"capture.manual.find"_s), Qt::LeftButton);
        settleQuickAdd();
        QVERIFY(shown.window.rect().contains(shown.view->geometry()));
        const QString name = kind == DraftKind::Reminder ? u"reminder"_s : u"event"_s;
        saveScreen(shown.window, u"capture-quickadd-manual-%1"_s.arg(name), scheme);
        applyScheme(Scheme::Light);
    }

    void recordingScreens_data() { addSchemeRows(); }

    void recordingScreens()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        QuickAddShown shown(QSize(900, 600));
        auto *microphone = shown.view->findChild<QAbstractButton *>(u"capture.dictation"_s);
        QVERIFY(microphone && microphone->isVisible());
        QTest::mouseClick(microphone, Qt::LeftButton);
        settleQuickAdd();
        QVERIFY(shown.view->findChild<QWidget *>(u"capture.quickAdd.recording"_s)->isVisible());
        saveScreen(shown.window, u"capture-quickadd-recording"_s, scheme);
        QTest::mouseClick(microphone, Qt::LeftButton);
        // The text has to be in place before the gate opens. The check below uses QCOMPARE, not
        // QTRY_COMPARE, so the field must hold the text by the time open() returns.
        shown.voice.nextText = u"call Anna"_s;
        shown.voice.gate->open();
        QCOMPARE(shown.view->field()->text(), u"call Anna"_s);
        applyScheme(Scheme::Light);
    }

    void theManualFormAddsOnReturnAndGivesWayToDrafts()
    {
        QuickAddShown shown(QSize(900, 600));
        ManualFormView *form = shown.view->manualForm();
        auto *add = form->addButton();
        QTest::keyClicks(form->titleField(), u"  "_s);
        QVERIFY(!add->isEnabled());
        // Return is a second way to add besides the button, so it is checked on its own: neither
        // accepts a title made of blanks.
        QTest::keyClick(form->titleField(), Qt::Key_Return);
        QVERIFY(shown.reminders.isEmpty());

        QTest::keyClicks(form->titleField(), u"renew passport"_s);
        QVERIFY(add->isEnabled());
        QTest::keyClick(form->titleField(), Qt::Key_Return);
        // Typed behind the two blanks above, yet recorded without them.
        QTRY_COMPARE(shown.reminders, QStringList{u"renew passport"_s});
        QCOMPARE(shown.closes, 1);

        // Drafts under review take the form's place.
        QTest::keyClicks(shown.view->field(), u"x"_s);
        QTest::keyClick(shown.view->field(), Qt::Key_Return);
        QTRY_COMPARE(shown.model.drafts().size(), 2);
        settleQuickAdd();
        QVERIFY(!form->isVisible());
        QTest::mouseClick(shown.view->findChild<QPushButton *>(u"capture.quickAdd.cancel"_s), Qt::LeftButton);
        settleQuickAdd();
        QVERIFY(form->isVisible());
    }

    void cancelAndAddAllReachTheModel()
    {
        QuickAddShown shown(QSize(900, 600));
        QTest::keyClicks(shown.view->field(), u"x"_s);
        QTest::keyClick(shown.view->field(), Qt::Key_Return);
        QTRY_COMPARE(shown.model.drafts().size(), 2);
        settleQuickAdd();
        QTest::mouseClick(shown.view->findChild<QPushButton *>(u"capture.quickAdd.cancel"_s), Qt::LeftButton);
        QVERIFY(shown.model.drafts().isEmpty());
        // Cancelling drops the drafts but keeps the typed text, so Return alone is enough to parse
        // it again below.
        QCOMPARE(shown.model.text(), u"x"_s);

        QTest::keyClick(shown.view->field(), Qt::Key_Return);
        QTRY_COMPARE(shown.model.drafts().size(), 2);
        settleQuickAdd();
        QTest::mouseClick(shown.view->findChild<QPushButton *>(u"capture.quickAdd.addAll"_s), Qt::LeftButton);
        // Items are created in the order of the drafts. The extra parentheses keep the comma
        // inside the braces from splitting the arguments of the macro.
        QTRY_COMPARE(shown.created, (QStringList{u"Buy milk"_s, u"Call Anna"_s}));
        QCOMPARE(shown.closes, 1);
    }

    // Under the field, the dictation engine in use, as in the quick search panel; without the
    // Whisper model its link opens the settings where the model is downloaded.
    void theFieldNamesTheDictationEngine()
    {
        QuickAddShown shown(QSize(900, 600));
        settleQuickAdd();
        auto *note = shown.view->findChild<DictationEngineNote *>();
        QVERIFY(note && note->isVisible());
        QVERIFY(!note->namesWhisper());
        // The bottom() of a QRect is top + height - 1: a field at 0 with a height of 40 ends at
        // 39, so a note directly below it, at 40, passes.
        QVERIFY(note->geometry().top() >= shown.view->field()->geometry().bottom());
        auto *download = note->findChild<QPushButton *>(u"dictation.engine.download"_s);
        QVERIFY(download && download->isVisible());
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(shown.speechSettingsOpened, 1);
    }
};

TALVOR_TEST_MAIN(QuickAddViewTest)
#include "tst_quickadd.moc"
