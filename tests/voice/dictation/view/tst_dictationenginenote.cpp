/*
 * Checks that DictationEngineNote names the speech engine in use, offers the download button only
 * while Whisper is not installed, and saves pictures of both forms in each colour scheme. The note
 * is given two functions, one that tells whether the model is installed and one that the button
 * calls, so the tests steer it through plain variables.
 */
#include "voice/dictation/view/DictationEngineNote.h"

#include "toolkit/ShellLabel.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace talvor;
using namespace talvor::test;

class DictationEngineNoteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The note follows the model's installation each time it is shown; its button only opens
    // the AI models settings.
    void theNoteNamesTheEngineInUse()
    {
        bool installed = false;
        int opened = 0;
        // Both lambdas refer to the locals above, which therefore have to be declared before the
        // note and outlive it.
        DictationEngineNote note({[&] { return installed; }, [&] { ++opened; }});
        note.resize(360, note.sizeHint().height());
        note.show();
        auto *text = note.findChild<ShellLabel *>(QStringLiteral("dictation.engine.text"));
        auto *download = note.findChild<QPushButton *>(QStringLiteral("dictation.engine.download"));
        QVERIFY(text && download);
        QVERIFY(!note.namesWhisper());
        QCOMPARE(text->text(), DictationEngineNote::builtInText());
        QVERIFY(download->isVisible());
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(opened, 1);
        // The click called the function but installed nothing, so the note must not change its
        // wording.
        QVERIFY(!note.namesWhisper());

        installed = true;
        // Showing a visible widget again does nothing, so it is hidden first; the new value of
        // installed is picked up on the next show.
        note.hide();
        note.show();
        QVERIFY(note.namesWhisper());
        QCOMPARE(text->text(), DictationEngineNote::whisperText());
        QVERIFY(!download->isVisible());
    }

    void screens_data() { addSchemeRows(); }
    void screens()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        for (const bool installed : {false, true}) {
            QWidget panel;
            panel.setAutoFillBackground(true);
            auto *column = new QVBoxLayout(&panel);
            column->setContentsMargins(14, 10, 14, 12);
            // The panel is the note's parent and deletes it at the end of each round.
            column->addWidget(new DictationEngineNote({[installed] { return installed; }, [] {}}, &panel));
            panel.resize(380, panel.sizeHint().height());
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            saveScreen(panel, installed ? QStringLiteral("dictation-engine-whisper") : QStringLiteral("dictation-engine-builtin"),
                       scheme);
        }
        // The scheme outlasts the test function, so light is put back for whatever runs next.
        applyScheme(Scheme::Light);
    }
};

TALVOR_TEST_MAIN(DictationEngineNoteTest)
#include "tst_dictationenginenote.moc"
