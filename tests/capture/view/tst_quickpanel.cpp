/*
 * Drives the quick panel's view with simulated key and mouse events, checks what reaches the model
 * and its services, and saves screenshots of the main states. Shown carries the tests: its service
 * stubs answer with the fixed drafts and hits below and note calls in Shown's own members, while
 * its constructor puts the view into a modal over a window. A test builds a Shown, sends input to
 * the panel, waits with QTRY or settle() where layout or replaced widgets matter, then compares
 * model, notes and geometry. Dictation differs in that its result is held back until the test
 * opens the fake's gate.
 */
#include "voice/dictation/view/DictationEngineNote.h"
#include "capture/view/DraftCardView.h"
#include "capture/view/QuickPanelView.h"

#include "platform/eventstore/CalendarQColor.h"
#include "toolkit/GlassModal.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellLabel.h"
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

namespace {

// 2026-03-02 13:07:29 in Berlin.
constexpr double monday = 794146049;

// Fills in the three members the tests depend on; the others keep StoreCalendar's defaults.
StoreCalendar calendar(const QString &identifier, const QString &title, QColor color)
{
    StoreCalendar made;
    made.identifier = identifier;
    made.title = title;
    made.color = calendarColor(color);
    return made;
}

// Passed to DraftCardRules as the source of calendars for a card. The identifiers must match the
// calendarID values in sampleDrafts(): "work" is offered for events and "inbox" for reminders.
QList<StoreCalendar> offered(DraftKind kind)
{
    if (kind == DraftKind::Reminder)
        return {calendar(QStringLiteral("inbox"), QStringLiteral("Inbox"), QColor(255, 149, 0))};
    return {calendar(QStringLiteral("work"), QStringLiteral("Work"), QColor(88, 86, 214)),
            calendar(QStringLiteral("home"), QStringLiteral("Home"), QColor(52, 199, 89))};
}

// The answer of the parse stub, whatever text was typed, so tests can rely on two drafts in this
// order: the event first, then the weekly item.
QList<CaptureDraft> sampleDrafts()
{
    CaptureDraft meeting;
    meeting.kind = DraftKind::Event;
    meeting.title = QStringLiteral("Meeting with Anna");
    // One day and 1:50:31 after 13:07:29 on Monday, which is Tuesday 14:58:00 in Berlin; the end
    // below is then 15:58:00.
    meeting.start = Date(monday + 86400 + 6631);
    meeting.end = meeting.start->addingSeconds(3600);
    meeting.calendarID = QStringLiteral("work");
    CaptureDraft milk;
    // The kind is not set here, so this draft has CaptureDraft's default one.
    milk.title = QStringLiteral("Buy milk");
    // 4049 seconds are 1:07:29, so this is Tuesday at exactly 12:00:00 in Berlin.
    milk.start = Date(monday + 86400 - 4049);
    milk.recurrence = CaptureDraft::Recurrence::weekly();
    milk.calendarID = QStringLiteral("inbox");
    return {meeting, milk};
}

// The ids matter beyond this list: tests find a row by the object name "capture.hit." plus the id,
// and the openHit stub compares against "r1".
QList<SearchHit> sampleHits()
{
    // Relative to Monday 2 March the dates fall on 5 March, 1 March and 11 April, so the rows
    // cover near, past and distant days. The colours cover a #RRGGBB string, no colour, and a
    // string that is not in that form.
    return {{QStringLiteral("e1"), QStringLiteral("Dentist appointment"), Date(monday + 3 * 86400), QStringLiteral("#5856D6"), false},
            {QStringLiteral("r1"), QStringLiteral("Book the dentist for Anna"), Date(monday - 86400), std::nullopt, true},
            {QStringLiteral("e2"), QStringLiteral("Dentist: follow-up check"), Date(monday + 40 * 86400), QStringLiteral("bad"), false}};
}

// A panel over a window-sized backdrop, as the palettes layer shows it.
struct Shown {
    // Member order matters from here on. The rules take the clock, and the model's services hold
    // pointers to voice and clock, so these come before the model. Destruction runs backwards: the
    // window, with the modal it parents, goes while motion, model and rules still exist.
    FakeClock clock{Date(monday)};
    DraftCardRules rules{offered, clock};
    QList<QString> parsed;
    QList<QUuid> added;
    // -1 until a hit is opened, then 1 for "r1" and 0 for another hit.
    int opened = -1;
    int speechSettingsOpened = 0;
    test::FakeDictation voice;
    QuickPanelModel model;
    Motion motion;
    QWidget window;
    QuickPanelView *view = nullptr;

    // Static and given the object by pointer because it runs in the constructor's initializer
    // list, before Shown is complete. The closures keep that pointer, so a Shown has to stay at
    // its address as long as its model lives.
    static QuickPanelServices services(Shown *self)
    {
        QuickPanelServices s;
        // The three searches give the same hits for whatever query, so a test sees the result but
        // not which of them the model called.
        s.searchFullText = [](SearchQuery) -> QCoro::Task<QList<SearchHit>> { co_return sampleHits(); };
        s.searchTitles = [](QString) -> QCoro::Task<QList<SearchHit>> { co_return sampleHits(); };
        s.search = [](QString) -> QCoro::Task<QList<SearchHit>> { co_return sampleHits(); };
        // A QCoro task starts running when called and this one does not suspend, so the text is
        // noted by the time the call returns.
        s.parse = [self](QString text, Date) -> QCoro::Task<QList<CaptureDraft>> {
            self->parsed.append(text);
            co_return sampleDrafts();
        };
        s.createItem = [](CaptureDraft, QString) -> QCoro::Task<bool> { co_return true; };
        s.openHit = [self](SearchHit hit) { self->opened = hit.id == QStringLiteral("r1") ? 1 : 0; };
        s.openSpeechModelSettings = [self] { ++self->speechSettingsOpened; };
        s.dictation = &self->voice;
        s.clock = &self->clock;
        return s;
    }

    // Speech model and reduced motion are set before the view is created, so it is built with both
    // in place. The modal fills the window from its origin, which lets tests compare the view's
    // geometry with the window's rectangle.
    Shown(QuickPanelMode mode, QSize size, bool speechModel = false) : model(services(this), mode)
    {
        voice.speechModel = speechModel;
        motion.setReduceMotion(true);
        window.resize(size);
        auto *modal = new GlassModal(motion, &window);
        modal->setGeometry(window.rect());
        view = new QuickPanelView(model, rules);
        modal->setContent(view);
        window.show();
        modal->present();
    }
};

// Lets the layouts and the card's placement catch up, and the content they replaced go.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Types `text` into the field as a keyboard of its script would.
void type(QWidget *field, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

} // namespace

// Qt Test runs the private slots in the order of declaration; one named like another plus _data
// supplies its rows.
class QuickPanelViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two sizes times two schemes make four rows, from "900x600 light" to "1180x770 dark". The
    // column names must equal the variable names QFETCH uses in screens().
    void screens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(900, 600), QSize(1180, 770)}) {
            const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + QStringLiteral(" light"))) << Scheme::Light << size;
            QTest::newRow(qPrintable(name + QStringLiteral(" dark"))) << Scheme::Dark << size;
        }
    }

    void screens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        applyScheme(scheme);
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        {
            // The braces end the first panel's life before the search panel is built, so each
            // screenshot shows a window of its own.
            Shown shown(QuickPanelMode::Add, size);
            type(shown.view->field(), QStringLiteral("завтра в 15 встреча с Анной на час"));
            settle();
            saveScreen(shown.window, QStringLiteral("capture-examples") + suffix, scheme);
            QTest::keyClick(shown.view->field(), Qt::Key_Return);
            QTRY_COMPARE(shown.model.drafts().size(), 2);
            // Comparing the whole list also proves that the text was parsed once and handed over
            // unchanged.
            QCOMPARE(shown.parsed, QStringList{QStringLiteral("завтра в 15 встреча с Анной на час")});
            // Waited for separately, since drafts in the model do not yet mean that the view has
            // built their cards.
            QTRY_VERIFY(shown.view->findChild<DraftCardView *>());
            const QList<DraftCardView *> cards = shown.view->findChildren<DraftCardView *>();
            QCOMPARE(cards.size(), 2);
            // The cards sit inside the window, one above the other.
            QVERIFY(cards.at(0)->mapTo(&shown.window, QPoint(0, 0)).y() < cards.at(1)->mapTo(&shown.window, QPoint(0, 0)).y());
            QVERIFY(shown.view->findChild<QPushButton *>(QStringLiteral("capture.addAll")));
            settle();
            // The card grew to hold them and stays inside the window.
            QVERIFY(shown.view->height() > 300);
            QVERIFY(shown.window.rect().contains(shown.view->geometry()));
            saveScreen(shown.window, QStringLiteral("capture-drafts") + suffix, scheme);
        }
        {
            Shown shown(QuickPanelMode::Search, size);
            QTest::keyClicks(shown.view->field(), QStringLiteral("dentist"));
            QTRY_COMPARE(shown.model.hits().size(), 3);
            QTest::keyClick(shown.view->field(), Qt::Key_Down);
            // Index 1 is the second hit, "r1".
            QCOMPARE(shown.model.selection(), 1);
            settle();
            QVERIFY(shown.view->findChild<QWidget *>(QStringLiteral("capture.hit.e1"))->isVisible());
            saveScreen(shown.window, QStringLiteral("capture-search") + suffix, scheme);
        }
        // Tests without a scheme of their own, such as cardsAndRowsReachTheModel(), run later, so
        // light is put back.
        applyScheme(Scheme::Light);
    }

    void dictationScreens_data() { addSchemeRows(); }

    // Walks one button through its states: a click starts recording, Escape drops it, and a
    // further pair of clicks starts again and stops, which leads to transcribing. The same button
    // pointer is used throughout, so the view must keep that widget across these states.
    void dictationScreens()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        Shown shown(QuickPanelMode::Add, QSize(900, 600));
        auto *button = shown.view->findChild<QAbstractButton *>(QStringLiteral("capture.dictation"));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(shown.model.dictation().isRecording());
        settle();
        saveScreen(shown.window, QStringLiteral("capture-dictating"), scheme);
        // Escape drops the recording and keeps the panel.
        QTest::keyClick(shown.view->field(), Qt::Key_Escape);
        QVERIFY(!shown.model.dictation().isRecording());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // The second of the two clicks ended the recording; the button stays disabled while the
        // fake waits at its gate, which keeps the transcribing state still for the screenshot.
        QVERIFY(!button->isEnabled());
        settle();
        QVERIFY(shown.view->findChild<QWidget *>(QStringLiteral("capture.status")));
        saveScreen(shown.window, QStringLiteral("capture-transcribing"), scheme);
        // The text has to be set before the gate opens, because opening it lets the transcription
        // finish.
        shown.voice.nextText = QStringLiteral("buy milk tomorrow");
        shown.voice.gate->open();
        // Checked without waiting: the result must be in the field when open() returns.
        QCOMPARE(shown.view->field()->text(), QStringLiteral("buy milk tomorrow"));
        // Dictated text is parsed without a Return key, and the single entry shows that the
        // recording dropped by Escape was not parsed.
        QCOMPARE(shown.parsed, QStringList{QStringLiteral("buy milk tomorrow")});
        applyScheme(Scheme::Light);
    }

    // Below the examples, the dictation engine in use; without the Whisper model its link opens
    // the settings where the model is downloaded.
    void theExamplesEndWithTheDictationEngine()
    {
        Shown builtIn(QuickPanelMode::Add, QSize(900, 600));
        settle();
        QWidget *examples = builtIn.view->findChild<QWidget *>(QStringLiteral("capture.examples"));
        QVERIFY(examples);
        // The loop below compares rectangles, which are relative to a widget's parent. It
        // therefore looks at direct children of the block; labels nested in the note have
        // positions in another coordinate system.
        auto *note = examples->findChild<DictationEngineNote *>();
        QVERIFY(note && note->isVisible());
        QVERIFY(!note->namesWhisper());
        // Last in the block, under the examples text and the parsing engine.
        for (ShellLabel *label : examples->findChildren<ShellLabel *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY(label->geometry().bottom() <= note->geometry().top());
        auto *download = note->findChild<QPushButton *>(QStringLiteral("dictation.engine.download"));
        QVERIFY(download && download->isVisible());
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(builtIn.speechSettingsOpened, 1);
        QVERIFY(builtIn.window.rect().contains(builtIn.view->geometry()));

        Shown whisper(QuickPanelMode::Add, QSize(900, 600), true);
        settle();
        note = whisper.view->findChild<DictationEngineNote *>();
        QVERIFY(note && note->namesWhisper());
        // Here the download button is hidden but must still exist, as the result of findChild is
        // used directly.
        QVERIFY(!note->findChild<QPushButton *>(QStringLiteral("dictation.engine.download"))->isVisible());

        // Search shows no examples and so no note.
        Shown search(QuickPanelMode::Search, QSize(900, 600));
        QVERIFY(!search.view->findChild<DictationEngineNote *>());
    }

    void cardsAndRowsReachTheModel()
    {
        Shown shown(QuickPanelMode::Add, QSize(900, 600));
        // One letter is enough, as the parse stub ignores what it is given.
        QTest::keyClicks(shown.view->field(), QStringLiteral("x"));
        QTest::keyClick(shown.view->field(), Qt::Key_Return);
        QTRY_VERIFY(shown.view->findChild<DraftCardView *>());
        // findChildren() returns siblings in child order, so the first card is expected to belong
        // to the model's first draft.
        DraftCardView *card = shown.view->findChildren<DraftCardView *>().first();
        // An edit on the card goes into the model's draft.
        auto *title = card->findChild<QLineEdit *>(QStringLiteral("capture.draft.title"));
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Lunch"));
        // No wait here: the model must follow the edit as it is typed.
        QCOMPARE(shown.model.drafts().first().title, QStringLiteral("Lunch"));
        // A blank title disables the card's Add.
        title->selectAll();
        // The space replaces the selected "Lunch", leaving a title that is one character long yet
        // blank. A check for an empty string alone would miss it.
        QTest::keyClick(title, Qt::Key_Space);
        QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("capture.draft.add"))->isEnabled());
        // Dismiss removes the card.
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("capture.draft.dismiss")), Qt::LeftButton);
        // The card may be deleted from here on, so its pointer is not used again.
        QTRY_COMPARE(shown.model.drafts().size(), 1);

        Shown search(QuickPanelMode::Search, QSize(900, 600));
        QTest::keyClicks(search.view->field(), QStringLiteral("dentist"));
        QTRY_VERIFY(search.view->findChild<QWidget *>(QStringLiteral("capture.hit.r1")));
        settle();
        // Looked up after settle(), so that the pointer is not to a row that has been replaced
        // meanwhile.
        QWidget *row = search.view->findChild<QWidget *>(QStringLiteral("capture.hit.r1"));
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // 1 stands for "r1"; a click that opened another hit would give 0, and no call would leave
        // -1.
        QCOMPARE(search.opened, 1);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after its
// definition.
TALVOR_TEST_MAIN(QuickPanelViewTest)
#include "tst_quickpanel.moc"
