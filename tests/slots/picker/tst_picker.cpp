/*
 * Checks the state held by SlotPickerModel and, above all, when it sends its change signals.
 * Setters compare with the current value and stay silent when nothing changes, while removing a
 * window always signals. Signal spies are connected before the first change, so the counts add up
 * over a whole test.
 */
#include "slots/picker/SlotPickerModel.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;

namespace {

// Takes a start and a length, not an end: span(1000, 900) runs from 1000 to 1900.
TimeSpan span(double start, double length)
{
    return {Date(start), Date(start + length)};
}

} // namespace

class SlotPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsFromDefaults();
    void windowsKeepDuplicatesAndRemoveThemTogether();
    void equalValuesTellNobody();
};

void SlotPickerTest::startsFromDefaults()
{
    const SlotPickerModel picker;
    QVERIFY(!picker.active());
    QVERIFY(!picker.pendingReturn());
    QCOMPARE(picker.minutes(), 30);
    QCOMPARE(picker.providerRaw(), QStringLiteral("icloud"));
    QVERIFY(picker.windows().isEmpty() && picker.carvedSlots().isEmpty());
}

void SlotPickerTest::windowsKeepDuplicatesAndRemoveThemTogether()
{
    SlotPickerModel picker;
    QSignalSpy windows(&picker, &SlotPickerModel::windowsChanged);
    // An empty span and one that ends before it starts are both dropped without a signal, so the
    // windows in the list have a positive length.
    picker.addWindow(span(1000, 0));
    picker.addWindow({Date(2000), Date(1000)});
    QVERIFY(picker.windows().isEmpty());
    QCOMPARE(windows.count(), 0);

    const TimeSpan twice = span(1000, 900);
    picker.addWindow(twice);
    picker.addWindow(span(5000, 1800));
    picker.addWindow(twice);
    QCOMPARE(picker.windows(), (QList<TimeSpan>{twice, span(5000, 1800), twice}));
    QCOMPARE(windows.count(), 3);
    // Removal goes by value and takes both equal windows at once, with a single signal: three adds
    // and this call make four.
    picker.removeWindow(twice);
    QCOMPARE(picker.windows(), QList<TimeSpan>{span(5000, 1800)});
    // A removal always tells, also when nothing matched.
    picker.removeWindow(twice);
    QCOMPARE(windows.count(), 5);
}

void SlotPickerTest::equalValuesTellNobody()
{
    SlotPickerModel picker;
    QSignalSpy details(&picker, &SlotPickerModel::detailsChanged);
    QSignalSpy windows(&picker, &SlotPickerModel::windowsChanged);
    QSignalSpy carved(&picker, &SlotPickerModel::carvedSlotsChanged);
    QSignalSpy active(&picker, &SlotPickerModel::activeChanged);
    // These are the defaults the model starts with, so none of the calls may count as a change.
    picker.setMinutes(30);
    picker.setProviderRaw(QStringLiteral("icloud"));
    picker.setWindows({});
    picker.setCarvedSlots({});
    picker.setActive(false);
    QCOMPARE(details.count() + windows.count() + carved.count() + active.count(), 0);
    picker.setMinutes(45);
    picker.setTitle(QStringLiteral("Sync"));
    // Both calls pass the same list, and just the first one signals. Minutes and title share
    // detailsChanged, which is why two different setters bring that count to 2.
    picker.setWindows({span(0, 60)});
    picker.setWindows({span(0, 60)});
    picker.setActive(true);
    QCOMPARE(details.count(), 2);
    QCOMPARE(windows.count(), 1);
    QCOMPARE(active.count(), 1);
}

TALVOR_TEST_MAIN(SlotPickerTest)
#include "tst_picker.moc"
