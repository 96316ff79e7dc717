/*
 * Checks the draft's own values without parsing any text: which calendar rule and which label a
 * repetition gives, when repetitions and drafts are equal, and how kinds pair with their raw
 * texts. rules_data() fills a table that rules() reads one row at a time, while the other slots
 * hold their inputs inline. Labels are read first with no resolver installed by this slot and then
 * through the Russian one.
 */
#include "capture/rules/CaptureDraft.h"
#include "core/LocalizedText.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Recurrence = CaptureDraft::Recurrence;

// The macro specializes a Qt template, so it stands outside every namespace and names the type in
// full.
Q_DECLARE_METATYPE(talvor::CaptureDraft::Recurrence)

namespace {

// The interface in Russian.
class RussianTexts final : public TextResolver {
public:
    QString text(QStringView ru, QStringView) const override { return ru.toString(); }
    // The arguments are formatted under a Russian locale, so text and numbers follow the same
    // language.
    QString format(QStringView ru, QStringView, const QList<FormatArgument> &arguments) const override
    {
        return formatString(ru.toString(), arguments, QLocale(QLocale::Russian, QLocale::Russia));
    }
    QStringList everyForm(QStringView ru, QStringView en) const override { return {ru.toString(), en.toString()}; }
};

} // namespace

class CaptureDraftTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void labels();
    void equality();
    void kinds();
};

void CaptureDraftTest::rules_data()
{
    QTest::addColumn<Recurrence>("recurrence");
    QTest::addColumn<bool>("hasRule");
    // The enum travels as an int; rules() casts the rule's frequency the same way before
    // comparing.
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("interval");

    // With no rule expected, the two zeros are only fillers: rules() returns before it compares
    // them.
    QTest::newRow("none") << Recurrence::none() << false << 0 << 0;
    QTest::newRow("daily") << Recurrence::daily() << true << int(RecurrenceFrequency::Daily) << 1;
    QTest::newRow("weekly") << Recurrence::weekly() << true << int(RecurrenceFrequency::Weekly) << 1;
    QTest::newRow("monthly") << Recurrence::monthly() << true << int(RecurrenceFrequency::Monthly) << 1;
    QTest::newRow("every 14 days") << Recurrence::everyNDays(14) << true << int(RecurrenceFrequency::Daily) << 14;
    // Every 1 day is every day, not every other day.
    QTest::newRow("every 1 day") << Recurrence::everyNDays(1) << true << int(RecurrenceFrequency::Daily) << 1;
    // A count of 0 still gives a rule, with the interval raised to 1, though labels() shows that
    // the label keeps the 0.
    QTest::newRow("every 0 days") << Recurrence::everyNDays(0) << true << int(RecurrenceFrequency::Daily) << 1;
    // 2^40 does not fit a 32-bit int, so no rule is expected rather than a truncated interval. The
    // operand is a qint64 because shifting a 32-bit 1 by 40 places would be undefined.
    QTest::newRow("beyond an interval") << Recurrence::everyNDays(qint64(1) << 40) << false << 0 << 0;
}

void CaptureDraftTest::rules()
{
    QFETCH(Recurrence, recurrence);
    QFETCH(bool, hasRule);
    QFETCH(int, frequency);
    QFETCH(int, interval);
    const std::optional<RecurrenceRule> rule = recurrence.recurrenceRule();
    QCOMPARE(rule.has_value(), hasRule);
    // The presence of a rule was compared above, so a row that expects none has passed here. Going
    // on would dereference an empty optional.
    if (!rule)
        return;
    QCOMPARE(int(rule->frequency), frequency);
    QCOMPARE(rule->interval, interval);
    // A repetition carries no end of its own, so its rule must stay open.
    QCOMPARE(rule->end, std::nullopt);
}

void CaptureDraftTest::labels()
{
    QCOMPARE(Recurrence::none().label(), u"Does not repeat"_s);
    QCOMPARE(Recurrence::daily().label(), u"Every day"_s);
    QCOMPARE(Recurrence::weekly().label(), u"Every week"_s);
    QCOMPARE(Recurrence::monthly().label(), u"Every month"_s);
    QCOMPARE(Recurrence::everyNDays(14).label(), u"Every 14 days"_s);
    // The stored count as it stands.
    QCOMPARE(Recurrence::everyNDays(0).label(), u"Every 0 days"_s);

    const RussianTexts russian;
    // The text is looked up when label() is called, so the same calls now answer in Russian.
    installTextResolver(&russian);
    QCOMPARE(Recurrence::none().label(), u"Не повторять"_s);
    QCOMPARE(Recurrence::weekly().label(), u"Каждую неделю"_s);
    QCOMPARE(Recurrence::everyNDays(14).label(), u"Каждые 14 дн."_s);
    installTextResolver(nullptr);
}

void CaptureDraftTest::equality()
{
    QCOMPARE(Recurrence::everyNDays(3), Recurrence::everyNDays(3));
    QVERIFY(Recurrence::everyNDays(3) != Recurrence::everyNDays(4));
    // Both give the same daily rule with interval 1, yet they differ as values: equality looks at
    // the stored form, not at the resulting rule.
    QVERIFY(Recurrence::everyNDays(1) != Recurrence::daily());
    QCOMPARE(Recurrence(), Recurrence::none());
    CaptureDraft a;
    CaptureDraft b = a;
    QCOMPARE(a, b);
    QVERIFY(CaptureDraft().id != a.id);
}

void CaptureDraftTest::kinds()
{
    QCOMPARE(draftKind(u"event"), DraftKind::Event);
    QCOMPARE(draftKind(u"reminder"), DraftKind::Reminder);
    // Raw texts match exactly: neither another letter case nor a longer word is accepted.
    QCOMPARE(draftKind(u"Event"), std::nullopt);
    QCOMPARE(draftKind(u"events"), std::nullopt);
    // QList equality also compares positions, so this fixes the order of the kinds.
    QCOMPARE(allDraftKinds(), (QList<DraftKind>{DraftKind::Event, DraftKind::Reminder}));
    QCOMPARE(rawValue(DraftKind::Reminder), u"reminder"_s);
}

TALVOR_TEST_MAIN(CaptureDraftTest)
#include "tst_capturedraft.moc"
