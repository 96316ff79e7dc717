#pragma once

#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <QFont>
#include <QTest>

#include <cstdlib>

namespace talvor::test {

// Runs one test class inside a running QApplication; returns Qt Test's exit code.
using TestClassRun = int (*)(int argc, char **argv);

// Adds the test class of `file` (its __FILE__) to its program under the file's name without
// folder and extension, the name its program runs it by. The program's main
// (TestProgramMain.cpp) gives the run a fresh temporary home, the offscreen platform unless the
// environment chose one, the program's identity and a pinned font. Returns true.
bool addTestClass(const char *file, TestClassRun run);

} // namespace talvor::test

// Ends the file of every test class: the classes of a test folder share one program, which runs
// the class its first argument names (see talvor_test).
#define TALVOR_TEST_MAIN(TestObject) TALVOR_TEST_CLASS_ADDED(TestObject, __COUNTER__)
#define TALVOR_TEST_CLASS_ADDED(TestObject, counter) TALVOR_TEST_CLASS_ADDED_AS(TestObject, counter)
#define TALVOR_TEST_CLASS_ADDED_AS(TestObject, counter)                                            \
    namespace {                                                                                    \
    [[maybe_unused]] const bool talvorTestClassAdded##counter =                                    \
        ::talvor::test::addTestClass(__FILE__, [](int argc, char **argv) {                         \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            return QTest::qExec(&test, argc, argv);                                                \
        });                                                                                        \
    }
