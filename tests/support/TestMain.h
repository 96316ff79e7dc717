#pragma once

#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <QFont>
#include <QTest>

#include <cstdlib>

// The main of every test executable: a fresh temporary home before Qt starts, the offscreen
// platform unless the environment chose one, the program's identity and a pinned font.
#define TALVOR_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);                                               \
        talvor::test::TemporaryHome home;                                                          \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(QStringLiteral("Talvor"));                                \
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
