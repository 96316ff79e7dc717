/*
 * Checks the way from a text handed over by another program to a saved note. takeText, or a call
 * on the bus, starts the save; the model's reply is split into title and category, the parts are
 * escaped into HTML, and a callback creates the note before a toast reports the result. The text
 * steps are tested alone, the whole way with a fixture that records notes and toasts. A save can
 * go on after takeText or a bus call returns, so tests that expect a note from them wait for it.
 */
#include "ai/engine/SystemModel.h"
#include "ai/intake/NoteIntakeBus.h"
#include "ai/intake/NoteServiceProvider.h"
#include "ai/jobs/MLJobQueue.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/ai/analysis/AnalysisFixture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestMain.h"

#include <QDBusMessage>
#include <QDBusPendingReply>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The provider's callbacks capture this and write to the members above it, so provider must stay
// last: it is then built after them and destroyed before them.
struct Fixture : ModelServices {
    QStringList notes;
    QStringList toasts;
    bool creates = true;
    NoteServiceProvider provider{IntakeServices{
        analysis(),
        [this](QString html) -> QCoro::Task<bool> {
            // With creates set to false nothing is recorded and the callback returns false, which
            // is how a test brings about a failed save.
            if (creates)
                notes.append(html);
            co_return creates;
        },
        [this](const QString &text, bool error) { toasts.append((error ? u"error: "_s : QString()) + text); }}};

    explicit Fixture(const QString &engine = u"gemma"_s)
        : ModelServices(engine)
    {
    }
};

} // namespace

class TestNoteServiceProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theReplyGivesTitleAndCategory_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("category");
        using C = std::optional<QString>;
        QTest::newRow("title and category") << u"Q3 budget review | Work"_s << u"Q3 budget review"_s << C(u"Work"_s);
        QTest::newRow("guillemets, no bar") << u"«Отчёт по проекту»"_s << u"Отчёт по проекту"_s << C();
        // The space counts as an empty title, so the fallback title of the note's text is used and
        // the category is kept.
        QTest::newRow("a space before the bar") << u" | Idea"_s << u"buy milk eggs"_s << C(u"Idea"_s);
        // Without that space the leading bar is passed over: what follows becomes the title and
        // there is no category.
        QTest::newRow("nothing before the bar") << u"|Idea"_s << u"Idea"_s << C();
        QTest::newRow("first line only") << u"\nPlan trip | Personal\nmore"_s << u"Plan trip"_s << C(u"Personal"_s);
        QTest::newRow("split at the first bar") << u"A | B | C"_s << u"A"_s << C(u"B | C"_s);
        // Only spaces are trimmed around the parts; the tabs on both sides of the bar remain.
        QTest::newRow("tabs stay") << u"Title\t|\tWork"_s << u"Title\t"_s << C(u"\tWork"_s);
    }
    void theReplyGivesTitleAndCategory()
    {
        QFETCH(QString, reply);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, category);
        QCOMPARE(NoteServiceProvider::tagFromReply(reply, u"buy milk eggs"_s), (NoteTag{title, category}));
    }

    void theFallbackTitleIsTheFirstSixWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Blank lines at the start are skipped, and of the eight words in the first line with text
        // six are kept.
        QTest::newRow("long line") << u"\n\nbuy milk eggs bread butter cheese apples pears\nsecond"_s
                                   << u"buy milk eggs bread butter cheese"_s;
        QTest::newRow("spaces only between") << u"a   b"_s << u"a b"_s;
        QTest::newRow("nothing") << u"   "_s << u"Note"_s;
    }
    void theFallbackTitleIsTheFirstSixWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(NoteServiceProvider::fallbackTitle(text), title);
    }

    void theBodyIsEscapedLineByLine()
    {
        // An ampersand that already begins an entity is escaped like any other, so the note shows
        // the text as it came. A blank line in the text becomes an empty div.
        QCOMPARE(NoteServiceProvider::noteHTML(u"Q3 & <b>"_s, u"Work"_s, u"a &amp; b\n\n<x>"_s),
                 u"<div><b>Q3 &amp; &lt;b&gt;</b></div><div>#Work</div><div><br></div>"
                 u"<div>a &amp;amp; b</div><div></div><div>&lt;x&gt;</div>"_s);
        QCOMPARE(NoteServiceProvider::noteHTML(u"T"_s, std::nullopt, u"x"_s), u"<div><b>T</b></div><div><br></div><div>x</div>"_s);
    }

    // The model tags from the first 1500 characters; the note keeps the whole text, and the
    // toast names it.
    void aSelectionBecomesATaggedNote()
    {
        Fixture fixture;
        fixture.model.answers = {u"Long read | Study"_s};
        // 5004 characters in all. The two spaces at each end must be gone from the note, which the
        // startsWith and endsWith checks below show.
        const QString text = u"  "_s + QString(5000, u'x') + u"  "_s;
        QSignalSpy saved(&fixture.provider, &NoteServiceProvider::noteSaved);
        fixture.provider.takeText(text, false);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(fixture.model.requests.first().turns.first().text.size(), 1500);
        QCOMPARE(fixture.model.requests.first().maxTokens, 40);
        QCOMPARE(fixture.model.requests.first().timeout, 15.0);
        QCOMPARE(fixture.notes.size(), 1);
        QVERIFY(fixture.notes.first().startsWith(u"<div><b>Long read</b></div><div>#Study</div><div><br></div><div>xxx"_s));
        QVERIFY(fixture.notes.first().endsWith(QString(10, u'x') + u"</div>"_s));
        QCOMPARE(fixture.toasts, (QStringList{u"Note “Long read” created."_s}));
    }

    void aSummaryGoesAboveTheText()
    {
        Fixture fixture;
        // Answers are used in the order of the requests: the missing first one is the tag's, which
        // leaves the fallback title and no category, and the second is the summary.
        fixture.model.answers = {std::nullopt, u"• Decision A"_s};
        QCoro::Task<> saving = fixture.provider.saveNote(u"line one\nline two"_s, true);
        waitForTask(saving);
        QCOMPARE(fixture.notes.size(), 1);
        QCOMPARE(fixture.notes.first(),
                 u"<div><b>line one</b></div><div><br></div><div>• Decision A</div><div></div><div>———</div>"
                 u"<div>line one</div><div>line two</div>"_s);
    }

    void blankTextDoesNothingAndAFailedSaveSaysSo()
    {
        Fixture fixture(u"rules"_s);
        fixture.provider.takeText(u" \n\t "_s, false);
        QCOMPARE(fixture.notes.size(), 0);
        fixture.creates = false;
        waitForTask(fixture.provider.saveNote(u"text"_s, false));
        // The exact list also covers the blank text above, which must leave no toast.
        QCOMPARE(fixture.toasts, (QStringList{u"error: Couldn't save the note from another program."_s}));
    }

    void theBusRefusesLargeTextsAndTooManyCalls()
    {
        Fixture fixture(u"rules"_s);
        NoteIntakeBus bus(fixture.provider, NoteIntakeBus::Limits{16, 3, 10s});
        // One character over the limit of 16. The refused call does not use up one of the three
        // allowed, as the next three are accepted. An empty reply means accepted, and NewNote and
        // SummarizeNote share one count.
        QCOMPARE(bus.NewNote(QString(17, u'a')), u"text too large"_s);
        QCOMPARE(bus.NewNote(u"one"_s), QString());
        QCOMPARE(bus.SummarizeNote(u"two"_s), QString());
        QCOMPARE(bus.NewNote(u"three"_s), QString());
        QCOMPARE(bus.NewNote(u"four"_s), u"too many requests"_s);
        QTRY_COMPARE(fixture.notes.size(), 3);
    }

    // Another program reaches the intake by its name; a second instance cannot take the name.
    void otherProgramsReachTheIntakeByName()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        Fixture fixture(u"rules"_s);
        NoteIntakeBus intake(fixture.provider, NoteIntakeBus::Limits{});
        QVERIFY(intake.registerOn(bus.connect(u"program"_s)));
        NoteIntakeBus second(fixture.provider, NoteIntakeBus::Limits{});
        QVERIFY(!second.registerOn(bus.connect(u"second"_s)));
        // A QDBusConnection made from a name that was never opened is not connected, and
        // registering on it must report failure.
        QVERIFY(!second.registerOn(QDBusConnection(u"never-connected"_s)));

        // Asked without waiting: the intake answers on this thread's event loop.
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NoteIntakeBus::serviceName),
                                                           QString::fromLatin1(NoteIntakeBus::path),
                                                           u"org.talvor.Talvor.NoteIntake"_s, u"NewNote"_s);
        call << u"Pick up the parcel"_s;
        const QDBusPendingReply<QString> reply = bus.connect(u"other"_s).asyncCall(call);
        QTRY_VERIFY(reply.isFinished());
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value(), QString());
        QTRY_COMPARE(fixture.notes.size(), 1);
        QVERIFY(fixture.notes.first().contains(u"Pick up the parcel"_s));
    }
};

TALVOR_TEST_MAIN(TestNoteServiceProvider)
#include "tst_noteserviceprovider.moc"
