/*
 * Drives a QuickAddModel through services whose answers the test releases by hand. Setting a text
 * and calling parse() leaves a coroutine waiting at a gate; opening that gate lets the drafts
 * arrive, and adding them all ends in the finished callback. The program object records parses,
 * written titles and closes, so a test can check both what the model shows and what it asked for.
 * The service lambdas point back into that object, so it is declared before the model and outlives
 * it.
 */
#include "capture/model/QuickAddModel.h"

#include "tests/capture/model/FakeDictation.h"
#include "tests/capture/model/OpenGate.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QtTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Gate = test::OpenGate;

namespace {

CaptureDraft titledDraft(const QString &title)
{
    CaptureDraft made;
    made.title = title;
    return made;
}

// Parses answer from `parsed` once their gate opens; writes succeed unless refused.
struct QuickAddProgram {
    test::FakeClock clock{Date(800000000)};
    QHash<QString, QList<CaptureDraft>> parsed;
    QList<std::pair<QString, std::shared_ptr<Gate>>> parses;
    QStringList created;
    int closes = 0;

    QuickAddServices services()
    {
        QuickAddServices s;
        s.parse = [this](QString text, Date) -> QCoro::Task<QList<CaptureDraft>> {
            auto gate = std::make_shared<Gate>();
            parses.append({text, gate});
            // Looked up before the wait, so `parsed` has to be filled before parse() is called. A
            // text with no entry answers with an empty list.
            const QList<CaptureDraft> answer = parsed.value(text);
            co_await qCoro(gate.get(), &Gate::opened);
            co_return answer;
        };
        s.resolveTarget = [](CaptureDraft d) {
            d.calendarID = u"inbox"_s;
            return d;
        };
        s.adds.createItem = [this](CaptureDraft, QString title) -> QCoro::Task<bool> {
            created.append(title);
            co_return true;
        };
        s.adds.finished = [this] { ++closes; };
        s.clock = &clock;
        return s;
    }
};

} // namespace

class QuickAddModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anUnparsedTextBecomesOneReminder()
    {
        QuickAddProgram p;
        QuickAddModel palette(p.services());
        palette.setText(u" \t"_s);
        QVERIFY(!palette.canParse());
        palette.parse();
        QVERIFY(p.parses.isEmpty());

        palette.setText(u"  renew passport\t"_s);
        palette.parse();
        // One parse at a time.
        QVERIFY(palette.isParsing() && !palette.canParse());
        palette.parse();
        QCOMPARE(p.parses.size(), 1);
        QCOMPARE(p.parses.first().first, u"renew passport"_s);
        p.parses.first().second->open();
        // No entry was made for this text, so the parse answers with nothing and the model turns
        // the whole trimmed text into one undated reminder. The check follows open() with no event
        // loop turn between, so the answer must arrive within that call.
        QCOMPARE(palette.drafts().size(), 1);
        const CaptureDraft &whole = palette.drafts().first();
        QCOMPARE(whole.title, u"renew passport"_s);
        QCOMPARE(whole.kind, DraftKind::Reminder);
        QCOMPARE(whole.start, std::nullopt);
        QCOMPARE(whole.calendarID, std::optional(u"inbox"_s));
        QCOMPARE(palette.reviewCaption(), u"Check and add"_s);
    }

    void editingTheTextDropsItsDrafts()
    {
        QuickAddProgram p;
        p.parsed.insert(u"a and b"_s, {titledDraft(u"a"_s), titledDraft(u"b"_s)});
        QuickAddModel palette(p.services());
        palette.setText(u"a and b"_s);
        palette.parse();
        p.parses.at(0).second->open();
        QCOMPARE(palette.reviewCaption(), u"Recognized tasks: 2"_s);
        palette.setText(u"a and b, c"_s);
        QVERIFY(palette.drafts().isEmpty());

        // A parse whose text left the field brings nothing back.
        palette.parse();
        palette.setText(u"something else"_s);
        // This text has no entry either, and an empty answer would normally become one whole-text
        // reminder; the list stays empty only because the text has changed since.
        p.parses.at(1).second->open();
        QVERIFY(palette.drafts().isEmpty());
        QVERIFY(!palette.isParsing());
    }

    void addingEveryDraftCloses()
    {
        QuickAddProgram p;
        p.parsed.insert(u"a and b"_s, {titledDraft(u"a"_s), titledDraft(u"b"_s)});
        QuickAddModel palette(p.services());
        palette.setText(u"a and b"_s);
        palette.parse();
        p.parses.at(0).second->open();
        palette.review().addAll();
        QTRY_COMPARE(p.closes, 1);
        // Both titles are written in list order, yet `closes` is 1: finished runs once for the
        // whole batch, not once per item.
        QCOMPARE(p.created, (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(!palette.review().isAdding());
    }

    void dictatedTextJoinsTheFieldUnparsedAndIsCommittedWithTheAdds()
    {
        QuickAddProgram p;
        p.parsed.insert(u"call Anna buy milk"_s, {titledDraft(u"call Anna"_s), titledDraft(u"buy milk"_s)});
        test::FakeDictation voice;
        QuickAddServices services = p.services();
        services.dictation = &voice;
        QuickAddModel palette(services);
        palette.setText(u"call Anna"_s);
        palette.dictation().toggle();
        // The first toggle starts the recording and the second stops it, leaving the transcription
        // waiting at the fake's gate.
        palette.dictation().toggle();
        QVERIFY(palette.isTranscribing());
        voice.gate->open();
        QCOMPARE(palette.text(), u"call Anna buy milk"_s);
        QVERIFY(p.parses.isEmpty());

        palette.parse();
        p.parses.at(0).second->open();
        palette.review().addAll();
        QTRY_COMPARE(p.closes, 1);
        // The recording is kept through parsing and adding; its commit is the last call the
        // dictation gets.
        QCOMPARE(voice.calls.last(), u"commit 1"_s);
    }
};

TALVOR_TEST_MAIN(QuickAddModelTest)
#include "tst_quickaddmodel.moc"
