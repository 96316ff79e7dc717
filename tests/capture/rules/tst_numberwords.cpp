/*
 * Checks how numbers written as digits or as words become values. numberValue() gives a double or
 * none and is driven by a table; hourNumber() gives a whole number and has its own rules for text
 * it cannot read and for values that are too large.
 */
#include "capture/rules/CaptureParser.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

class NumberWordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void wholeNumbers();
};

void NumberWordsTest::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // -1: none

    // Compound words add their parts: "einundzwanzig" is 1 + 20, and "二十五" is 2 * 10 + 5. Repeated
    // signs such as "二二" are no number, and neither are the words for zero or a hundred. "1e999"
    // exceeds the range of a double and "nan" is no number, so both give none.
    const QList<std::pair<QString, double>> rows{
        {u"1,5"_s, 1.5},          {u"1.5"_s, 1.5},           {u" 7 "_s, 7},          {u"07"_s, 7},
        {u"1e3"_s, 1000},         {u"Fünf"_s, 5},            {u"Twelve"_s, 12},      {u"двадцать пять"_s, 25},
        {u"twenty-one"_s, 21},    {u"treinta y cinco"_s, 35}, {u"veinticinco"_s, 25}, {u"veinte"_s, 20},
        {u"einundzwanzig"_s, 21}, {u"fünfunddreißig"_s, 35}, {u"zweiundvierzig"_s, 42}, {u"十"_s, 10},
        {u"十五"_s, 15},          {u"二十"_s, 20},           {u"二十五"_s, 25},      {u"两"_s, 2},
        {u"一个"_s, 1},           {u"пятнадцати"_s, 15},     {u"трёх"_s, 3},         {u"сто"_s, -1},
        {u"hundred"_s, -1},       {u"zero"_s, -1},           {u"ноль"_s, -1},        {u"twenty one hundred"_s, -1},
        {u"二二"_s, -1},          {u"十十"_s, -1},           {u"nan"_s, -1},         {u""_s, -1},
        {u"1e999"_s, -1},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first.toUtf8().constData()) << row.first << row.second;
}

void NumberWordsTest::values()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::optional<double> read = CaptureParser::numberValue(text);
    QCOMPARE(read.value_or(-1), value);
}

void NumberWordsTest::wholeNumbers()
{
    // The fraction is dropped, not rounded.
    QCOMPARE(CaptureParser::hourNumber(u"2.9"), 2);
    // Text that numberValue() cannot read counts as 1, unlike a number that is too large, which
    // gives none.
    QCOMPARE(CaptureParser::hourNumber(u"ноль"), 1);
    QCOMPARE(CaptureParser::hourNumber(u"soon"), 1);
    // A count that no 64-bit integer holds is no count, not a wrapped or undefined one.
    QCOMPARE(CaptureParser::hourNumber(u"99999999999999999999"), std::nullopt);
    QCOMPARE(CaptureParser::hourNumber(u"9223372036854775807"), std::nullopt); // rounds up to 2^63 as a double
    // 2^53, up to which a double holds every whole number exactly, so it comes back unchanged.
    QCOMPARE(CaptureParser::hourNumber(u"9007199254740992"), qint64(9007199254740992));
}

TALVOR_TEST_MAIN(NumberWordsTest)
#include "tst_numberwords.moc"
