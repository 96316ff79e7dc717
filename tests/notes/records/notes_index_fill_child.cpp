// Fills a notes search index at the path given as the first argument with as many notes as the
// second one says (test::fillNotes), printing "begun" before the fill and "filled" once it has
// ended, so that a test can stop it midway.
#include "core/async/BlockingWait.h"
#include "notes/records/NotesSearchIndex.h"
#include "tests/notes/records/NotesSearchChecks.h"

#include <QCoreApplication>

#include <cstdio>

using namespace talvor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QList<LocalNoteDocument> notes = test::fillNotes(QByteArray(argv[2]).toInt());
    NotesSearchIndex index(QString::fromLocal8Bit(argv[1]));
    std::printf("begun\n");
    std::fflush(stdout);
    waitForTask(index.rebuild(notes));
    std::printf("filled\n");
    std::fflush(stdout);
    return 0;
}
