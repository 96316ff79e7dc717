/*
 * Collects the test classes that register themselves at static initialisation and runs the one the
 * command line names. The initialiser in each test file calls addTestClass, so the map is filled
 * when main reads it. main takes the name out of the arguments, prepares the environment and
 * returns what the chosen class returns.
 */
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace talvor::test {
namespace {
std::map<std::string, TestClassRun> &testClasses()
{
    // Built on the first call, so registration works in whatever order the test files are
    // initialised.
    static std::map<std::string, TestClassRun> classes;
    return classes;
}
} // namespace

bool addTestClass(const char *file, TestClassRun run)
{
    std::string name(file);
    // Without a slash, npos + 1 wraps to 0 and nothing is erased.
    name.erase(0, name.find_last_of('/') + 1);
    name.erase(std::min(name.find('.'), name.size()));
    if (!testClasses().emplace(name, run).second) {
        std::fprintf(stderr, "Two test classes are named %s\n", name.c_str());
        std::abort();
    }
    return true;
}

} // namespace talvor::test

// `<program> <file> [Qt Test options]` runs the class of tests/<folder>/<file>.cpp; a program of
// one class also runs it without the name.
int main(int argc, char **argv)
{
    const auto &classes = talvor::test::testClasses();
    std::vector<char *> arguments(argv, argv + argc);
    auto chosen = argc > 1 ? classes.find(argv[1]) : classes.end();
    if (chosen != classes.end()) {
        arguments.erase(arguments.begin() + 1);
    } else if (classes.size() == 1 && (argc < 2 || argv[1][0] == '-')) {
        chosen = classes.begin();
    } else {
        std::fprintf(stderr, "Usage: %s <test file> [Qt Test options]\nIts test files:\n", argv[0]);
        for (const auto &entry : classes)
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    int count = int(arguments.size());
    // Added after the count is taken, since argv ends with a null that argc leaves out.
    arguments.push_back(nullptr);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    talvor::test::TemporaryHome home;
    QApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Talvor"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    return chosen->second(count, arguments.data());
}
