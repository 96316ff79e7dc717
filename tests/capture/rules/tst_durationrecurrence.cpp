/*
 * Checks how lengths and repetitions are read from phrases in several languages. Both tables go
 * through static functions of the parser, so neither a clock nor a reference moment is involved.
 * duration() looks for a length inside a phrase, durationSeconds() reads a bare length, and
 * recurrence() answers Recurrence::none() where no repetition is found.
 */
#include "capture/rules/CaptureParser.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Recurrence = CaptureDraft::Recurrence;

class DurationRecurrenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durations_data();
    void durations();
    void phraseSeconds();
    void recurrences_data();
    void recurrences();
};

void DurationRecurrenceTest::durations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: none

    // In Russian and English a length needs its lead-in: "на 45 минут" is 2700 seconds, but "45
    // минут" alone is none. "30分钟" needs no such word. A decimal comma and a point read alike, 1.5
    // * 3600 = 5400, and parts add up: 2 * 3600 + 30 * 60 = 9000.
    const QList<std::pair<QString, double>> rows{
        {u"на 45 минут"_s, 2700},       {u"for 1.5 hours"_s, 5400},          {u"на 1,5 часа"_s, 5400},
        {u"на 2 часа 30 минут"_s, 9000}, {u"for 1.5 hours and 20 minutes"_s, 6600}, {u"45 минут"_s, -1},
        {u"30分钟"_s, 1800},             {u"1時間半"_s, 5400},                 {u"2時間"_s, 7200},
        {u"2時間半"_s, 7200},            {u"for half an hour"_s, 1800},       {u"на полчаса"_s, 1800},
        {u"for one and a half hours"_s, 5400}, {u"на полтора часа"_s, 5400}, {u"for twenty minutes"_s, 1200},
        {u"на двадцать пять минут"_s, 1500}, {u"für zwei stunden"_s, 7200}, {u"durante treinta y cinco minutos"_s, 2100},
        {u"soon"_s, -1},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void DurationRecurrenceTest::durations()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // -1 can stand for none because no row expects a negative length.
    QCOMPARE(CaptureParser::duration(text).value_or(-1), seconds);
}

void DurationRecurrenceTest::phraseSeconds()
{
    // The same text gives none in the table above: durationSeconds() takes the bare length,
    // without the lead-in that duration() asks for.
    QCOMPARE(CaptureParser::durationSeconds(u"45 минут"), 2700.0);
    QCOMPARE(CaptureParser::durationSeconds(u"45.0 minutes"), 2700.0);
    QCOMPARE(CaptureParser::durationSeconds(u"Half an hour"), 1800.0);
    QCOMPARE(CaptureParser::durationSeconds(u"soon"), std::nullopt);
    // A length no calendar could place is none.
    QCOMPARE(CaptureParser::durationSeconds(u"99999999999999999999 minutes"), std::nullopt);
    QCOMPARE(CaptureParser::duration(u"на 1e30 часов"), std::nullopt);
    // Large but plausible lengths pass, even beyond a day: 100 * 3600 = 360000.
    QCOMPARE(CaptureParser::durationSeconds(u"100 hours"), 360000.0);
}

void DurationRecurrenceTest::recurrences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Recurrence>("recurrence");

    // Weeks are stored as days, so 2 weeks become everyNDays(14), while a count of one becomes
    // daily() or weekly(). That matters because everyNDays(1) and daily() are unequal. A count of
    // 0 gives none, and "3日" without "ごと" is no repetition. Where two repetitions are named,
    // monthly wins over daily.
    const QList<std::pair<QString, Recurrence>> rows{
        {u"каждые 2 недели"_s, Recurrence::everyNDays(14)},
        {u"every 3 days"_s, Recurrence::everyNDays(3)},
        // Every 1 day is every day; every one week is every week.
        {u"every 1 day"_s, Recurrence::daily()},
        {u"every one week"_s, Recurrence::weekly()},
        {u"every 0 days"_s, Recurrence::none()},
        {u"每3天"_s, Recurrence::everyNDays(3)},
        {u"3日ごと"_s, Recurrence::everyNDays(3)},
        {u"2週ごと"_s, Recurrence::everyNDays(14)},
        {u"3日"_s, Recurrence::none()},
        {u"по понедельникам"_s, Recurrence::weekly()},
        {u"Every Monday"_s, Recurrence::weekly()},
        {u"ежемесячно"_s, Recurrence::monthly()},
        {u"каждый день"_s, Recurrence::daily()},
        {u"daily"_s, Recurrence::daily()},
        {u"monthly standup, every day"_s, Recurrence::monthly()},
        {u"cada semana"_s, Recurrence::weekly()},
        {u"毎週金曜日"_s, Recurrence::weekly()},
        // Counts that do not fit give no repetition instead of a wrapped one.
        {u"every 99999999999999999999 days"_s, Recurrence::none()},
        {u"every 1317624576693539401 weeks"_s, Recurrence::none()},
        {u"every 3000000000 days"_s, Recurrence::none()},
        {u"buy milk"_s, Recurrence::none()},
    };
    // Among the oversized counts, 1317624576693539401 * 7 is exactly 2^63 - 1, the edge of a
    // 64-bit integer, and 3000000000 is above the 32-bit limit of 2147483647.
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void DurationRecurrenceTest::recurrences()
{
    QFETCH(QString, text);
    QFETCH(Recurrence, recurrence);
    // Compares the stored form, so a wrong choice between daily() and everyNDays(1) fails here
    // although both repeat every day.
    QCOMPARE(CaptureParser::recurrence(text), recurrence);
}

TALVOR_TEST_MAIN(DurationRecurrenceTest)
#include "tst_durationrecurrence.moc"
