/*
 * Checks how instants become text: by explicit pattern, by skeleton, through the ready-made texts
 * of DateTexts, and as day keys. Two settings meet in each formatted text: the language gives
 * names, order and clock style, while the calendar gives the time zone and week numbering, and the
 * tests vary them separately. Expected strings include the exact punctuation and special spaces of
 * the locale data. Where no calendar is passed, the zone is that of the process, so the Berlin
 * times depend on TZ.
 */
#include "core/DateFormat.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestMain.h"

// Runs with TZ=Europe/Berlin (see CMakeLists.txt).

using namespace talvor;

namespace {
using talvor::test::instantAt;

// 2026-12-16, a Wednesday, 15:04 in Berlin.
const QString december16 = QStringLiteral("2026-12-16T15:04:05+01:00");
} // namespace

class DateFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatsPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        // MMMM is the month as used inside a date and LLLL the month standing alone. Russian shows
        // the difference, декабря against декабрь, so a heading without a day needs LLLL.
        QTest::newRow("Russian genitive month") << u"d MMMM"_qs << u"ru_RU"_qs << december16 << u"16 декабря"_qs;
        QTest::newRow("Russian stand-alone month") << u"LLLL"_qs << u"ru_RU"_qs << december16 << u"декабрь"_qs;
        QTest::newRow("Russian weekday") << u"EEEE"_qs << u"ru_RU"_qs << december16 << u"среда"_qs;
        QTest::newRow("German weekday") << u"EEEE"_qs << u"de_DE"_qs << december16 << u"Mittwoch"_qs;
        QTest::newRow("German short weekday") << u"EEE, d. MMM"_qs << u"de_DE"_qs << december16 << u"Mi., 16. Dez."_qs;
        QTest::newRow("English") << u"EEEE, MMMM d"_qs << u"en_US"_qs << december16 << u"Wednesday, December 16"_qs;
        // Letters in a pattern are fields, so literal words need quotes; without them the d and e
        // of "de" would be read as day and weekday.
        QTest::newRow("Spanish") << u"EEEE d 'de' MMMM"_qs << u"es_ES"_qs << december16 << u"miércoles 16 de diciembre"_qs;
        QTest::newRow("Spanish stand-alone month") << u"LLLL"_qs << u"es_ES"_qs << december16 << u"diciembre"_qs;
        QTest::newRow("Japanese month day") << u"M月d日(E)"_qs << u"ja_JP"_qs << december16 << u"12月16日(水)"_qs;
        QTest::newRow("Japanese weekday") << u"EEEE"_qs << u"ja_JP"_qs << december16 << u"水曜日"_qs;
        QTest::newRow("Chinese month") << u"LLLL"_qs << u"zh_CN"_qs << december16 << u"十二月"_qs;
        QTest::newRow("Chinese weekday") << u"EEEE"_qs << u"zh_CN"_qs << december16 << u"星期三"_qs;
        QTest::newRow("time in zone") << u"HH:mm"_qs << u"de_DE"_qs << u"2026-12-16T14:04:00Z"_qs << u"15:04"_qs;
        // The US language does not bring a US zone: 22:30 UTC is written as 00:30, the summer time
        // of Berlin.
        QTest::newRow("summer time offset") << u"HH:mm"_qs << u"en_US"_qs << u"2026-07-01T22:30:00Z"_qs << u"00:30"_qs;
        QTest::newRow("12-hour clock") << u"h:mm a"_qs << u"en_US"_qs << u"2026-12-16T21:05:00+01:00"_qs << u"9:05 PM"_qs;
        QTest::newRow("literal text") << u"'Week' w"_qs << u"en_US"_qs << december16 << u"Week 51"_qs;
    }

    void formatsPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, language);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        // The calendar is the same for all rows, so differences between them come from the pattern
        // and the language alone.
        const DateFormatter formatter(pattern, QLocale(language), CivilCalendar(QLocale(u"de_DE"_qs)));
        QCOMPARE(formatter.pattern(), pattern);
        QCOMPARE(formatter.format(instantAt(instant)), expected);
    }

    void formatsSkeletons_data()
    {
        QTest::addColumn<QString>("skeleton");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");

        // A skeleton names only the wanted fields; the locale supplies order, punctuation and
        // joining words. The same yMMMd gives "Dec 16, 2026" here and "16. Dez. 2026" in the next
        // row.
        QTest::newRow("English") << u"yMMMd"_qs << u"en_US"_qs << u"Dec 16, 2026"_qs;
        QTest::newRow("German") << u"yMMMd"_qs << u"de_DE"_qs << u"16. Dez. 2026"_qs;
        QTest::newRow("Russian") << u"MMMMd"_qs << u"ru_RU"_qs << u"16 декабря"_qs;
        QTest::newRow("Japanese") << u"MMMd"_qs << u"ja_JP"_qs << u"12月16日"_qs;
        QTest::newRow("Chinese") << u"MMMd"_qs << u"zh_CN"_qs << u"12月16日"_qs;
        QTest::newRow("Spanish") << u"MMMMd"_qs << u"es_ES"_qs << u"16 de diciembre"_qs;
        // The letter j asks for the hour in the locale's own cycle, 12 hours here and 24 in
        // German. The space before PM is U+202F, a narrow no-break space, so text with an ordinary
        // space does not match.
        QTest::newRow("English hour") << u"jm"_qs << u"en_US"_qs << u"3:04\u202FPM"_qs;
        QTest::newRow("German hour") << u"jm"_qs << u"de_DE"_qs << u"15:04"_qs;
    }

    void formatsSkeletons()
    {
        QFETCH(QString, skeleton);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(DateFormatter::fromSkeleton(skeleton, QLocale(language)).format(instantAt(december16)), expected);
    }

    // Every date and time the user reads, per locale: the locale's clock and day order, the
    // year only outside the current one, no time on a date-only due; month titles year first
    // where the language writes it so. Seen on Wednesday 16 December 2026 at 15:04.
    void writesTheUsersDatesAndTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("dayMonth");
        QTest::addColumn<QString>("weekdayDayMonth");
        QTest::addColumn<QString>("dueNextYear");
        QTest::addColumn<QString>("dateOnlyDue");
        QTest::addColumn<QString>("monthTitle");
        QTest::addColumn<QString>("field");

        QTest::newRow("en_GB") << u"en_GB"_qs << u"15:04"_qs << u"16 Dec"_qs << u"Wed, 16 Dec"_qs
                               << u"7 Jan 2027 13:00"_qs << u"28 Dec"_qs << u"December 2026"_qs
                               << u"dd/MM/yyyy HH:mm"_qs;
        // The last column is a pattern, not a formatted date, and uses Qt's notation, where AP
        // marks the half of the day; the ICU-style patterns above write it as a.
        QTest::newRow("en_US") << u"en_US"_qs << u"3:04\u202FPM"_qs << u"Dec 16"_qs << u"Wed, Dec 16"_qs
                               << u"Jan 7, 2027 1:00\u202FPM"_qs << u"Dec 28"_qs << u"December 2026"_qs
                               << u"M/d/yyyy h:mm AP"_qs;
        QTest::newRow("de_DE") << u"de_DE"_qs << u"15:04"_qs << u"16. Dez."_qs << u"Mi., 16. Dez."_qs
                               << u"7. Jan. 2027 13:00"_qs << u"28. Dez."_qs << u"Dezember 2026"_qs
                               << u"dd.MM.yyyy HH:mm"_qs;
        // The due date has "г." after the year, joined by a narrow no-break space, while the month
        // title leaves it out and uses the stand-alone month name.
        QTest::newRow("ru_RU") << u"ru_RU"_qs << u"15:04"_qs << u"16 дек."_qs << u"ср, 16 дек."_qs
                               << u"7 янв. 2027\u202Fг. 13:00"_qs << u"28 дек."_qs << u"декабрь 2026"_qs
                               << u"dd.MM.yyyy HH:mm"_qs;
        QTest::newRow("zh_CN") << u"zh_CN"_qs << u"15:04"_qs << u"12月16日"_qs << u"12月16日周三"_qs
                               << u"2027年1月7日 13:00"_qs << u"12月28日"_qs << u"2026年12月"_qs
                               << u"yyyy/M/d HH:mm"_qs;
        // The field pattern has H, without a leading zero, although other locales have HH; both it
        // and the time text follow the locale.
        QTest::newRow("ja_JP") << u"ja_JP"_qs << u"15:04"_qs << u"12月16日"_qs << u"12月16日(水)"_qs
                               << u"2027年1月7日 13:00"_qs << u"12月28日"_qs << u"2026年12月"_qs
                               << u"yyyy/MM/dd H:mm"_qs;
    }

    void writesTheUsersDatesAndTimes()
    {
        QFETCH(QString, locale);
        const QLocale language(locale);
        const Date now = instantAt(december16);
        // QTEST fetches the expected value from the column named by its second argument, so these
        // names must match the columns above.
        QTEST(DateTexts::time(now, language), "time");
        QTEST(DateTexts::dayMonth(now, language), "dayMonth");
        QTEST(DateTexts::weekdayDayMonth(now, language), "weekdayDayMonth");
        // The year appears because 2027 is not the year of now, even though the date is only 22
        // days away. The flag true says that the due has a time, so 13:00 is added.
        QTEST(DateTexts::due(instantAt(u"2027-01-07T13:00:00+01:00"_qs), true, now, language), "dueNextYear");
        // With the flag false the midnight in the instant is only a placeholder for the day and
        // must not show up as 00:00.
        QTEST(DateTexts::due(instantAt(u"2026-12-28T00:00:00+01:00"_qs), false, now, language), "dateOnlyDue");
        QTEST(formatDate(now, DateTexts::monthTitlePattern(language), language), "monthTitle");
        QTEST(DateTexts::fieldPattern(language, true), "field");
    }

    // Today and tomorrow by name; a date-only due shows no time.
    void namesTodayAndTomorrow_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<QString>("expected");
        // The day is what counts, so a due seven hours in the past is still "Today".
        QTest::newRow("earlier today") << u"2026-12-16T08:00:00+01:00"_qs << true << u"Today 08:00"_qs;
        QTest::newRow("today, no time") << u"2026-12-16T00:00:00+01:00"_qs << false << u"Today"_qs;
        // This is more than 27 hours after now; a test for less than 24 hours would miss it.
        QTest::newRow("tomorrow") << u"2026-12-17T18:30:00+01:00"_qs << true << u"Tomorrow 18:30"_qs;
        QTest::newRow("tomorrow, no time") << u"2026-12-17T00:00:00+01:00"_qs << false << u"Tomorrow"_qs;
        // Days gone by get no name. The date is written instead, without the year as it is the
        // current one.
        QTest::newRow("yesterday") << u"2026-12-15T09:00:00+01:00"_qs << true << u"15 Dec 09:00"_qs;
    }

    void namesTodayAndTomorrow()
    {
        QFETCH(QString, due);
        QFETCH(bool, hasTime);
        // The current moment is passed in, so the result does not depend on the day the test is
        // run.
        QTEST(DateTexts::due(instantAt(due), hasTime, instantAt(december16), QLocale(u"en_GB"_qs)), "expected");
    }

    // Week fields follow the calendar's region, texts the language.
    void weekFieldsFollowTheCalendarRegion()
    {
        const Date newYear = instantAt(u"2027-01-01T12:00:00+01:00"_qs);
        const QLocale english(u"en_US"_qs);
        // The language is English in both lines, so only the region of the calendar can change the
        // number: 1 January 2027 is in week 53 under German rules and in week 1 under US rules.
        QCOMPARE(formatDate(newYear, u"w"_qs, english, CivilCalendar(QLocale(u"de_DE"_qs))), u"53"_qs);
        QCOMPARE(formatDate(newYear, u"w"_qs, english, CivilCalendar(QLocale(u"en_US"_qs))), u"1"_qs);
        // Friday is the 5th local day of a Monday week, the 6th of a Sunday week.
        QCOMPARE(formatDate(newYear, u"e"_qs, english, CivilCalendar(QLocale(u"de_DE"_qs))), u"5"_qs);
        QCOMPARE(formatDate(newYear, u"e"_qs, english, CivilCalendar(QLocale(u"en_US"_qs))), u"6"_qs);
    }

    void writesInTheCalendarZone()
    {
        const std::optional<CivilCalendar> newYork = CivilCalendar::inTimeZone(u"America/New_York"_qs, QLocale(u"en_US"_qs));
        QVERIFY(newYork);
        // 15:04 in Berlin is 09:04 in New York. The zone name is printed too, so a result that
        // shifts the hour but keeps the wrong zone also fails.
        QCOMPARE(formatDate(instantAt(december16), u"yyyy-MM-dd HH:mm zzzz"_qs, QLocale(u"en_US"_qs), *newYork),
                 u"2026-12-16 09:04 Eastern Standard Time"_qs);
    }

    void writesDayKeys_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon") << december16 << u"2026-12-16"_qs;
        // 23:30 UTC is 00:30 on the 17th in Berlin: the key names the local day, not the UTC one.
        QTest::newRow("after midnight in Berlin") << u"2026-12-16T23:30:00Z"_qs << u"2026-12-17"_qs;
        QTest::newRow("summer midnight") << u"2026-06-30T22:00:00Z"_qs << u"2026-07-01"_qs;
        // The year is padded to four digits, which keeps the keys in date order when sorted as
        // text.
        QTest::newRow("early year") << u"0987-03-04T12:00:00Z"_qs << u"0987-03-04"_qs;
    }

    void writesDayKeys()
    {
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        QCOMPARE(dayKey(instantAt(instant)), expected);
        // A region whose own digits or calendar habits differ must not alter the key, as keys made
        // under different settings have to match.
        QCOMPARE(dayKey(instantAt(instant), CivilCalendar(QLocale(u"ar_EG"_qs))), expected);
        // dayKey has to stay in step with this pattern in the C locale, so that keys from either
        // way are equal.
        QCOMPARE(dayKey(instantAt(instant)), formatDate(instantAt(instant), u"yyyy-MM-dd"_qs, QLocale::c()));
    }

    void sharedCopiesAreThreadSafe()
    {
        const DateFormatter formatter(u"yyyy-MM-dd HH:mm"_qs, QLocale(u"de_DE"_qs));
        // The two dates differ in every field of the pattern, so a mixture of both would match
        // neither expected text.
        const Date early = instantAt(u"2026-01-02T03:04:00+01:00"_qs);
        const Date late = instantAt(u"2027-05-06T07:08:00+02:00"_qs);
        QCOMPARE(test::failuresOnThreads(4, 2000, [formatter, early, late](int thread, int round) {
                     // Threads with neighbouring numbers take opposite dates in the same round,
                     // which brings out state shared between copies of the formatter.
                     const bool useEarly = (round + thread) % 2 == 0;
                     return formatter.format(useEarly ? early : late) == (useEarly ? u"2026-01-02 03:04"_qs : u"2027-05-06 07:08"_qs);
                 }),
                 0);
    }
};

TALVOR_TEST_MAIN(DateFormatTest)
#include "tst_dateformat.moc"
