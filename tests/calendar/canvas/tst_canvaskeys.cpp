/*
 * Feeds sequences of key presses to a CanvasKeyHandler and checks the command it decides on for
 * each one. A data row is a list of steps; press() turns a step's short key name into the press
 * the handler takes, and describedCommand() turns the answer into a short text to compare. One
 * handler and one fake clock last for a whole row, so what an earlier key started, such as the
 * digit window after D, still counts for the later ones.
 */
#include "calendar/canvas/CanvasKeys.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// One step of a key sequence: seconds to wait before it, the key, its modifiers, and the
// command expected ("" for a key that passes).
struct Step {
    // The wait counts from the step before, not from the start of the row: 0.2 and then 0.2 puts
    // the third key 0.4 s after the first.
    double wait;
    QString key;
    Qt::KeyboardModifiers modifiers;
    QString expected;
};

CanvasKeyPress press(const QString &key, Qt::KeyboardModifiers modifiers)
{
    if (key == u"left")
        return {Qt::Key_Left, std::nullopt, modifiers};
    if (key == u"right")
        return {Qt::Key_Right, std::nullopt, modifiers};
    if (key == u"delete")
        return {Qt::Key_Delete, std::nullopt, modifiers};
    if (key == u"backspace")
        return {Qt::Key_Backspace, std::nullopt, modifiers};
    // "pad3" becomes the key code Qt::Key_3 with the text "3". The keypad modifier and the last
    // flag set it apart from a plain 3.
    if (key.startsWith(u"pad"))
        return {Qt::Key_0 + key.right(1).toInt(), key.right(1), modifiers | Qt::KeypadModifier, true};
    // Plain letters and digits all carry the same key code, so the handler can tell them apart by
    // their text only.
    return {Qt::Key_A, key, modifiers};
}

QString describedCommand(const std::optional<CanvasKeyCommand> &command)
{
    if (!command)
        return {};
    using Action = CanvasKeyCommand::Action;
    // There is no default case, so a compiler can warn when an action is added without a text
    // here.
    switch (command->action) {
    case Action::DeleteSelected:
        return u"delete"_s;
    case Action::Step:
        return u"step %1"_s.arg(command->value);
    case Action::ShowDays:
        return u"days"_s;
    case Action::ShowWeek:
        return u"week"_s;
    case Action::ShowMonth:
        return u"month"_s;
    case Action::GoToToday:
        return u"today"_s;
    case Action::SetDayCount:
        return u"count %1"_s.arg(command->value);
    }
    return {};
}

} // namespace

// QTest needs the metatype to store the steps in a data column, and the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(QList<Step>)

class CanvasKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sequences_data()
    {
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("D then 3 within 1.5 s")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {1.4, u"3"_s, none, u"count 3"_s}};
        QTest::newRow("D, a pause of 2 s, then 3 passes")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {2, u"3"_s, none, {}}};
        QTest::newRow("exactly 1.5 s is over")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {1.5, u"3"_s, none, {}}};
        // The 4 comes 0.2 s after D, well inside 1.5 s, and still passes because the 2 has used up
        // the window.
        QTest::newRow("a digit is used once")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {0.1, u"2"_s, none, u"count 2"_s}, {0.1, u"4"_s, none, {}}};
        QTest::newRow("Ctrl-4 at once") << QList<Step>{{0, u"4"_s, ctrl, u"count 4"_s}};
        QTest::newRow("Ctrl-D is D") << QList<Step>{{0, u"d"_s, ctrl, u"days"_s}, {0.5, u"5"_s, none, u"count 5"_s}};
        QTest::newRow("Shift-D is D and any modifiers count in the window")
            << QList<Step>{{0, u"d"_s, Qt::ShiftModifier, u"days"_s}, {0.5, u"6"_s, Qt::AltModifier, u"count 6"_s}};
        QTest::newRow("an arrow between D and the digit")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {0.2, u"left"_s, none, u"step -1"_s},
                           {0.2, u"2"_s, none, u"count 2"_s}};
        QTest::newRow("W closes the digit window")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {0.2, u"w"_s, none, u"week"_s}, {0.2, u"2"_s, none, {}}};
        QTest::newRow("digits alone, 0 and 7 pass")
            << QList<Step>{{0, u"3"_s, none, {}}, {0, u"d"_s, none, u"days"_s}, {0.1, u"7"_s, none, {}},
                           {0.1, u"0"_s, none, {}}};
        // Ctrl with a plain digit sets the count at once, so the second press checks that Ctrl
        // does not open that way to the keypad.
        QTest::newRow("keypad digits set nothing")
            << QList<Step>{{0, u"d"_s, none, u"days"_s}, {0.1, u"pad3"_s, none, {}}, {0.1, u"pad3"_s, ctrl, {}}};
        QTest::newRow("letters") << QList<Step>{{0, u"m"_s, none, u"month"_s}, {0, u"t"_s, Qt::ShiftModifier, u"today"_s},
                                                {0, u"w"_s, none, u"week"_s}, {0, u"x"_s, none, {}}};
        // Ctrl-D and Shift-D each work as D, but Ctrl and Shift together let it pass.
        QTest::newRow("command modifiers pass letters and arrows")
            << QList<Step>{{0, u"w"_s, ctrl, {}}, {0, u"m"_s, Qt::AltModifier, {}}, {0, u"t"_s, Qt::MetaModifier, {}},
                           {0, u"left"_s, ctrl, {}}, {0, u"right"_s, Qt::AltModifier, {}},
                           {0, u"d"_s, ctrl | Qt::ShiftModifier, {}}, {0, u"d"_s, Qt::AltModifier, {}}};
        QTest::newRow("arrows, also with Shift")
            << QList<Step>{{0, u"right"_s, none, u"step 1"_s}, {0, u"left"_s, Qt::ShiftModifier, u"step -1"_s}};
        QTest::newRow("Delete and Backspace with any modifiers")
            << QList<Step>{{0, u"delete"_s, ctrl, u"delete"_s}, {0, u"backspace"_s, none, u"delete"_s}};
    }

    void sequences()
    {
        QFETCH(QList<Step>, steps);
        FakeClock clock(Date(1000));
        CanvasKeyHandler keys(clock);
        for (const Step &step : steps) {
            // The clock has to move before the key is decided, since the handler judges the window
            // by the time at which the key arrives.
            clock.advance(step.wait);
            QCOMPARE(describedCommand(keys.decide(press(step.key, step.modifiers))), step.expected);
        }
    }
};

TALVOR_TEST_MAIN(CanvasKeysTest)
#include "tst_canvaskeys.moc"
