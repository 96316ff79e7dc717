#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Times, days and titles as people type them into quick capture, read through the rule
// drafts at Wednesday 2025-03-12 14:20 (or the moment a row names). A draft reads as
// "title | start" for a reminder and "title | start - end" for an event, "-" for no start.

namespace {

QString reading(const CaptureDraft &draft)
{
    QString line = draft.title + u" | "_s + civil(draft.start);
    if (draft.kind == DraftKind::Event)
        line += u" - "_s + civil(draft.end).sliced(11);
    return line;
}

QString onlyDraft(const QString &text, Date now = captureNow())
{
    const QList<CaptureDraft> drafts = CaptureParser().ruleDrafts(text, now);
    if (drafts.size() != 1)
        return u"%1 drafts"_s.arg(drafts.size());
    return reading(drafts.first());
}

void addRows(const QList<std::pair<QString, QString>> &rows)
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("draft");
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

} // namespace

class WrittenTimesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readings_data();
    void readings();
    void lateTimesOnNamedDays_data();
    void lateTimesOnNamedDays();
    void pluralWeekdays_data();
    void pluralWeekdays();
    void controlCharacters_data();
    void controlCharacters();
};





// The phrases of each class, read 40 seconds into the minute of now.
void WrittenTimesTest::readings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("draft");
    const auto row = [](const char *kind, const QString &text, const QString &draft) {
        QTest::addRow("%s: %s", kind, text.toUtf8().constData()) << text << draft;
    };
    // A meridiem glued to or spaced from a clock time reads as written; the time leaves the title.
    row("meridiem", u"dinner tomorrow 6:30pm"_s, u"Dinner | 2025-03-13 18:30 - 19:30"_s);
    row("meridiem", u"tomorrow 6:15 pm pick up kids"_s, u"Pick up kids | 2025-03-13 18:15"_s);
    row("meridiem", u"standup tomorrow 8:00a.m."_s, u"Standup | 2025-03-13 08:00"_s);
    row("meridiem", u"tomorrow 7.30 p.m. call mom"_s, u"Call mom | 2025-03-13 19:30 - 20:30"_s);
    row("meridiem", u"tomorrow 11:45AM pay rent"_s, u"Pay rent | 2025-03-13 11:45"_s);
    row("meridiem", u"tomorrow 12:30am backup"_s, u"Backup | 2025-03-13 00:30"_s);
    row("meridiem", u"завтра в 7 вечера позвонить маме"_s, u"Позвонить маме | 2025-03-13 19:00"_s);
    row("meridiem", u"завтра в 5:30 утра пробежка"_s, u"Пробежка | 2025-03-13 05:30"_s);
    row("meridiem", u"завтра в 9:30вечера сериал"_s, u"Сериал | 2025-03-13 21:30"_s);
    row("meridiem", u"завтра 4pm dentist"_s, u"Dentist | 2025-03-13 16:00"_s);
    // A part of the day named beside a bare hour sets its half of the day.
    row("part of the day", u"tonight at 8 movie"_s, u"Movie | 2025-03-12 20:00"_s);
    row("part of the day", u"this evening at 7 dinner"_s, u"Dinner | 2025-03-12 19:00 - 20:00"_s);
    row("part of the day", u"tonight at 10:30 read"_s, u"Read | 2025-03-12 22:30"_s);
    row("part of the day", u"tomorrow morning at 7 gym"_s, u"Gym | 2025-03-13 07:00"_s);
    row("part of the day", u"сегодня вечером в 8 кино"_s, u"Кино | 2025-03-12 20:00"_s);
    row("part of the day", u"завтра вечером в 9:15 позвонить"_s, u"Позвонить | 2025-03-13 21:15"_s);
    row("part of the day", u"завтра утром в 5 пробежка"_s, u"Пробежка | 2025-03-13 05:00"_s);
    // A time of day already past today, with no day named, is tomorrow's; "today" keeps it today.
    row("passed time", u"call Bob at 9"_s, u"Call Bob | 2025-03-13 09:00 - 10:00"_s);
    row("passed time", u"pay rent at 10:30"_s, u"Pay rent | 2025-03-13 10:30"_s);
    row("passed time", u"встреча в 11"_s, u"Встреча | 2025-03-13 11:00 - 12:00"_s);
    row("passed time", u"созвон с 10 до 11"_s, u"Созвон | 2025-03-13 10:00 - 11:00"_s);
    row("passed time", u"позвонить в 14:00"_s, u"Позвонить | 2025-03-13 14:00"_s);
    row("passed time", u"позвонить в 14:20"_s, u"Позвонить | 2025-03-12 14:20"_s);
    row("passed time", u"позвонить в 16"_s, u"Позвонить | 2025-03-12 16:00"_s);
    row("passed time", u"call Bob today at 9"_s, u"Call Bob | 2025-03-12 09:00 - 10:00"_s);
    row("passed time", u"сегодня в 10 отчёт"_s, u"Отчёт | 2025-03-12 10:00"_s);
    row("passed time", u"с 10 до 11 сегодня созвон"_s, u"Созвон | 2025-03-12 10:00 - 11:00"_s);
    // Hours and minutes from now give a time, to the minute.
    row("offset", u"in 2 hours call Bob"_s, u"Call Bob | 2025-03-12 16:20 - 17:20"_s);
    row("offset", u"check the oven in 15 minutes"_s, u"Check the oven | 2025-03-12 14:35"_s);
    row("offset", u"in an hour stretch"_s, u"Stretch | 2025-03-12 15:20"_s);
    row("offset", u"in half an hour tea"_s, u"Tea | 2025-03-12 14:50"_s);
    row("offset", u"через 2 часа позвонить"_s, u"Позвонить | 2025-03-12 16:20"_s);
    row("offset", u"через 15 минут выключить плиту"_s, u"Выключить плиту | 2025-03-12 14:35"_s);
    row("offset", u"через полчаса выйти"_s, u"Выйти | 2025-03-12 14:50"_s);
    row("offset", u"через час созвон"_s, u"Созвон | 2025-03-12 15:20 - 16:20"_s);
    row("offset", u"через полтора часа забрать заказ"_s, u"Забрать заказ | 2025-03-12 15:50"_s);
    row("offset", u"через 10 часов будильник"_s, u"Будильник | 2025-03-13 00:20"_s);
    // Numbers joined by a dash that count things stay in the title and give no time; hours joined by a dash still make a range.
    row("dash range", u"прочитать 1-2 главы"_s, u"Прочитать 1-2 главы | -"_s);
    row("dash range", u"read pages 10-20"_s, u"Read pages 10-20 | -"_s);
    row("dash range", u"ages 3-5 class"_s, u"Ages 3-5 class | -"_s);
    row("dash range", u"сделать упражнения 5-7 завтра"_s, u"Сделать упражнения 5-7 | 2025-03-13 09:00"_s);
    row("dash range", u"buy 2-3 apples"_s, u"Buy 2-3 apples | -"_s);
    row("dash range", u"встреча 16-18"_s, u"Встреча | 2025-03-12 16:00 - 18:00"_s);
    row("dash range", u"meeting 3-5 with Bob"_s, u"Meeting with Bob | 2025-03-12 15:00 - 17:00"_s);
    row("dash range", u"завтра 10-12 созвон"_s, u"Созвон | 2025-03-13 10:00 - 12:00"_s);
    row("dash range", u"workshop 3-5 pm"_s, u"Workshop | 2025-03-12 15:00 - 17:00"_s);
    // Common typos of the day words still name the day and leave the title.
    row("day typo", u"tomorow call Bob"_s, u"Call Bob | 2025-03-13 09:00 - 10:00"_s);
    row("day typo", u"tmrw pay rent"_s, u"Pay rent | 2025-03-13 09:00"_s);
    row("day typo", u"dentist tommorow at 10"_s, u"Dentist | 2025-03-13 10:00"_s);
    row("day typo", u"tommorrow groceries"_s, u"Groceries | 2025-03-13 09:00"_s);
    row("day typo", u"завтар позвонить маме"_s, u"Позвонить маме | 2025-03-13 09:00"_s);
    row("day typo", u"послезавтр в 10 отчёт"_s, u"Отчёт | 2025-03-14 10:00"_s);
    row("day typo", u"послезавтар купить билеты"_s, u"Купить билеты | 2025-03-14 09:00"_s);
    // Words that merely begin like a day word are none.
    row("day typo", u"завтрак с Анной"_s, u"Завтрак с Анной | -"_s);
}

void WrittenTimesTest::readings()
{
    QFETCH(QString, text);
    QFETCH(QString, draft);
    QCOMPARE(onlyDraft(text, captureNow().addingSeconds(40)), draft);
}

// A written minute is kept, so a late time stays on its day.
void WrittenTimesTest::lateTimesOnNamedDays_data()
{
    addRows({
        {u"tomorrow at 11:55 pm submit"_s, u"Submit | 2025-03-13 23:55"_s},
        {u"tomorrow 23:53 backup"_s, u"Backup | 2025-03-13 23:53"_s},
        {u"завтра в 23:59 отправить отчёт"_s, u"Отправить отчёт | 2025-03-13 23:59"_s},
        {u"в пятницу в 23:50 встреча"_s, u"Встреча | 2025-03-14 23:50 - 00:50"_s},
        {u"tomorrow at 10:10 call Bob"_s, u"Call Bob | 2025-03-13 10:10 - 11:10"_s},
    });
}

void WrittenTimesTest::lateTimesOnNamedDays()
{
    QFETCH(QString, text);
    QFETCH(QString, draft);
    QCOMPARE(onlyDraft(text), draft);
    // The refinement of the pipeline keeps it there too.
    const CaptureParser parser;
    const QList<CaptureDraft> refined =
        CaptureParser::normalizeDrafts(parser.applyDayPhrase(parser.ruleDrafts(text, captureNow()), text, captureNow()));
    QCOMPARE(reading(refined.first()), draft);
}





// English weekdays in the plural name the day, repeat weekly and leave the title; the names
// still do not match inside other words.
void WrittenTimesTest::pluralWeekdays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("weekly");
    const auto row = [](const QString &text, const QString &draft, bool weekly) {
        QTest::newRow(text.toUtf8().constData()) << text << draft << weekly;
    };
    row(u"team lunch on fridays"_s, u"Team lunch | 2025-03-14 09:00 - 10:00"_s, true);
    row(u"mondays yoga at 6pm"_s, u"Yoga | 2025-03-17 18:00"_s, true);
    row(u"tuesdays and thursdays gym"_s, u"Gym | 2025-03-18 09:00"_s, true);
    row(u"Sundays call grandma"_s, u"Call grandma | 2025-03-16 09:00 - 10:00"_s, true);
    row(u"по пятницам бассейн"_s, u"Бассейн | 2025-03-14 09:00"_s, true);
    row(u"fridaysomething"_s, u"Fridaysomething | -"_s, false);
    row(u"buy mondayss"_s, u"Buy mondayss | -"_s, false);
}

void WrittenTimesTest::pluralWeekdays()
{
    QFETCH(QString, text);
    QFETCH(QString, draft);
    QFETCH(bool, weekly);
    QCOMPARE(onlyDraft(text), draft);
    QCOMPARE(CaptureParser().ruleDrafts(text, captureNow()).first().recurrence == CaptureDraft::Recurrence::weekly(),
             weekly);
}





// Control characters and invisible spaces never reach a title, and a title is never blank.
void WrittenTimesTest::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("bell and escape") << u"купить\u0007 хлеб\u001b"_s << QStringList{u"Купить хлеб"_s};
    QTest::newRow("tab inside") << u"call\tBob tomorrow"_s << QStringList{u"Call Bob"_s};
    QTest::newRow("zero-width space") << u"\u200bpay\u200b rent"_s << QStringList{u"Pay rent"_s};
    QTest::newRow("delete and nul") << u"report\u007f\u0000 draft"_s << QStringList{u"Report draft"_s};
    QTest::newRow("only controls") << u"\u0001\u0002\u0003"_s << QStringList();
    QTest::newRow("only invisible spaces") << u"\u00a0\u200b\u2003\ufeff"_s << QStringList();
    QTest::newRow("a date and controls") << u"\u0001 завтра \u0002"_s << QStringList{u"завтра"_s};
}

void WrittenTimesTest::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    QStringList found;
    for (const CaptureDraft &draft : CaptureParser().ruleDrafts(text, captureNow())) {
        found.append(draft.title);
        QCOMPARE(draft.title.trimmed(), draft.title);
    }
    QCOMPARE(found, titles);
    const QList<CaptureDraft> lines = CaptureParser().draftsFromListLines({text}, captureNow());
    for (const CaptureDraft &draft : lines)
        QVERIFY(!draft.title.trimmed().isEmpty());
}

TALVOR_TEST_MAIN(WrittenTimesTest)
#include "tst_writtentimes.moc"
