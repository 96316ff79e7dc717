/*
 * Checks how the model catalogue's text is parsed, along with fingerprints, version compatibility,
 * size texts and failure codes. The parser tests start from a small valid catalogue, change or add
 * a little, and pass the joined text to parseCatalog, which yields either a catalogue or a problem
 * with a line number and a reason. One test reads the catalogue built into the program as a
 * resource, and another installs its own text resolver and has to take it out again before it
 * ends.
 */
#include "ai/models/ModelAssets.h"
#include "ai/models/ModelCatalog.h"
#include "ai/models/ModelSizeText.h"
#include "core/LocalizedText.h"
#include "core/Sha256.h"
#include "tests/ai/models/CatalogueFixture.h"
#include "tests/support/TestMain.h"

#include <QFile>

#include <functional>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The one source that the files of both test models point at. The reading test also expects it
// back unchanged as the parsed sources.
const QMap<QString, QString> oneSource{{u"main"_s, u"https://models.invalid/files/"_s}};

// The base text of the parser tests, built anew on each call, so a caller may change what it gets.
// It has seven lines, at indexes 0 to 6.
QStringList validLines()
{
    return catalogueLines(oneSource, twoModels());
}

// The valid catalogue with line `index` (counting the comment as 0) replaced.
QStringList withLine(int index, const QString &line)
{
    QStringList lines = validLines();
    lines[index] = line;
    return lines;
}

QStringList withExtra(const QString &line)
{
    return validLines() << line;
}

// Line indexes in validLines(): 0 comment, 1 source, 2 speech model, 3 its file, 4 chat model,
// 5 and 6 its files.
const QString gemmaFile = u"file|main|GemmaModel|%1|3|%2"_s.arg(u"%1"_s, sha256Hex("abc"));

// The interface in Russian, with Russian number forms.
class RussianTexts final : public TextResolver {
public:
    QString text(QStringView ru, QStringView) const override { return ru.toString(); }
    QString format(QStringView ru, QStringView, const QList<FormatArgument> &arguments) const override
    {
        return formatString(ru.toString(), arguments, locale());
    }
    QStringList everyForm(QStringView ru, QStringView en) const override { return {ru.toString(), en.toString()}; }
    // The size test relies on this locale's decimal comma: 7,1 where the default texts give 7.1.
    QLocale locale() const override { return QLocale(QLocale::Russian, QLocale::Russia); }
};

// Gives an empty catalogue when the resource cannot be opened or parsed, so that the caller's
// check for two descriptors fails cleanly. The parser's own complaint goes to the test log, since
// the return value cannot carry it.
Catalog bundledCatalogue()
{
    QFile file(u":/talvor/models/PublicModelManifest.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Result<Catalog, CatalogProblem> catalog = parseCatalog(QString::fromUtf8(file.readAll()));
    if (!catalog)
        qWarning("%s", qPrintable(catalog.error().text()));
    return catalog ? *catalog : Catalog();
}

} // namespace

// Qt Test runs the slots. One ending in _data fills the rows for the slot of the same name without
// that ending, which then runs once per row. A failed QVERIFY or QCOMPARE returns from its slot at
// once, so whatever stands after it is skipped.
class ModelCatalogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The catalogue the program carries offers both models: each one file from a base that
    // pins its repository's revision, with room for the download and the resume margin.
    void theBundledCatalogueOffersBothModels()
    {
        const Catalog catalog = bundledCatalogue();
        QCOMPARE(catalog.descriptors.size(), 2);
        const QStringList suffixes{u".bin"_s, u".gguf"_s};
        // The speech model is expected first, so index 0 must end in .bin and index 1 in .gguf.
        for (int index = 0; index < 2; ++index) {
            const Descriptor &model = catalog.descriptors[index];
            QCOMPARE(model.files.size(), 1);
            QVERIFY(model.files[0].path.endsWith(suffixes[index]));
            const QString base = catalog.sources.value(model.files[0].source);
            // The version has eight characters, checked below, and need only begin the revision in
            // the address: the text after /resolve/ may go on beyond it. An undeclared source
            // gives an empty base, which fails on the https check.
            QVERIFY2(base.startsWith(u"https://"_s) && base.contains(u"/resolve/"_s + model.version), qPrintable(base));
            QCOMPARE(model.version.size(), 8);
            QCOMPARE(model.requiredFreeBytes, model.downloadBytes + ModelAssets::resumeMargin);
            QVERIFY(isCompatible(model, u"0.1.0"_s, u"6.1.0-18-amd64"_s));
        }
        // These are exact byte counts, so replacing a model file in the catalogue means changing
        // them here, and possibly the rounded texts in the next test.
        QCOMPARE(catalog.descriptors[0].downloadBytes, qint64(1'624'555'275));
        QCOMPARE(catalog.descriptors[1].downloadBytes, qint64(7'121'861'440));
        // The chat runner loads nothing below 16 GiB.
        QCOMPARE(catalog.descriptors[1].minimumMemoryGB, 16);
    }

    // Texts that state a model's size take the catalogue's figure in the interface language.
    void sizeTextsFollowTheCatalogueAndTheLanguage()
    {
        // The unit is decimal: 7,121,861,440 bytes divided by 10^9 is 7.12, shown as 7.1, whereas
        // dividing by 2^30 would give 6.6. In the same way 1,624,555,275 bytes show as 1.6.
        QCOMPARE(modelDownloadSizeText(ModelID::GemmaModel), u"7.1 GB"_s);
        QCOMPARE(modelDownloadSizeText(ModelID::WhisperLargeV3Turbo), u"1.6 GB"_s);
        RussianTexts russian;
        installTextResolver(&russian);
        const QString gemma = modelDownloadSizeText(ModelID::GemmaModel);
        const QString whisper = modelDownloadSizeText(ModelID::WhisperLargeV3Turbo);
        // The resolver is a local object, so it is taken out before the first check that could
        // return early. Otherwise later tests would reach a destroyed resolver. This is why both
        // texts are fetched into variables first.
        installTextResolver(nullptr);
        // Just the number is compared, which leaves the wording of the unit open.
        QVERIFY2(gemma.startsWith(u"7,1"_s), qPrintable(gemma));
        QVERIFY2(whisper.startsWith(u"1,6"_s), qPrintable(whisper));
    }

    // Shuffled lines must not matter: the speech model still comes out first, and files may stand
    // before the source they name.
    void readsEveryFieldAndSpeechModelFirst()
    {
        QStringList lines = validLines();
        // The chat model's lines first, the source last.
        const QStringList reordered = QStringList{lines[4], lines[5], lines[6], lines[2], lines[3], lines[1]};
        // Joined with carriage return and line feed, so a return left on the end of a line would
        // spoil the digest in a file line's last column.
        const Result<Catalog, CatalogProblem> catalog = parseCatalog(reordered.join(u"\r\n"_s));
        QVERIFY2(catalog.hasValue(), qPrintable(catalog ? QString() : catalog.error().text()));
        QCOMPARE(catalog->descriptors.size(), 2);
        const Descriptor &speech = catalog->descriptors[0];
        const Descriptor &chat = catalog->descriptors[1];
        QCOMPARE(speech.id, ModelID::WhisperLargeV3Turbo);
        QCOMPARE(chat.id, ModelID::GemmaModel);
        QCOMPARE(chat.displayName, u"GemmaModel model"_s);
        QCOMPARE(chat.version, u"2.0"_s);
        // The sum of the model's two files: 3000 bytes for the first and 13 for the tokenizer text
        // {"tokens":[]}. The string replacements in the rejection rows look for the same 3013.
        QCOMPARE(chat.downloadBytes, 3000 + 13);
        QCOMPARE(chat.installedBytes, 3000 + 13);
        QCOMPARE(chat.minimumMemoryGB, 4);
        QCOMPARE(chat.remark, u"a remark"_s);
        // The model line ends with a bar, so its thirteenth column is empty, and that must read as
        // no extra remark.
        QCOMPARE(chat.extraRemark, std::nullopt);
        QCOMPARE(chat.files.size(), 2);
        QCOMPARE(chat.files[1], (ManifestFile{u"main"_s, u"tokenizer.json"_s, 13, sha256Hex("{\"tokens\":[]}")}));
        QCOMPARE(speech.files[0].path, u"encoder/weights.bin"_s);
        QCOMPARE(catalog->sources, oneSource);
    }

    // The hashed text starts with the model, its version and a size, followed by source, path,
    // size and digest of the file. Changing the order or the separator changes the fingerprint of
    // the same facts.
    void fingerprintHashesTheFactsJoinedWithBars()
    {
        const QString digest = sha256Hex("abc");
        const QList<ManifestFile> files{{u"s"_s, u"a.bin"_s, 3, digest}};
        QCOMPARE(manifestFingerprint(ModelID::GemmaModel, u"2.0"_s, 3, files),
                 sha256Hex((u"GemmaModel|2.0|3|s|a.bin|3|"_s + digest).toUtf8()));
        // Any fact of a file changes it.
        QList<ManifestFile> moved = files;
        moved[0].path = u"b.bin"_s;
        QVERIFY(manifestFingerprint(ModelID::GemmaModel, u"2.0"_s, 3, moved)
                != manifestFingerprint(ModelID::GemmaModel, u"2.0"_s, 3, files));
    }

    // Each row holds the lines of a catalogue that has to parse. Added files are zero bytes long
    // where they join a model, so the 3013 bytes stated for the chat model still equal the sum of
    // its files.
    void acceptsWhatTheRulesAllow_data()
    {
        QTest::addColumn<QStringList>("lines");
        const QString zeroFile = u"file|main|GemmaModel|empty.bin|0|%1"_s.arg(sha256Hex(QByteArray()));
        // The disabled line states 5 bytes, which no files add up to, so the size rule must not be
        // applied to it. Here it precedes the enabled line; the reverse order is rejected below.
        QTest::newRow("a disabled line before the enabled one")
            << (QStringList{validLines()[0], u"model|GemmaModel|Old|1|5|5|0|0|1|5|r|disabled|"_s} + validLines().mid(1));
        QTest::newRow("a zero-byte file beside others") << withExtra(zeroFile);
        QTest::newRow("the same path in both models")
            << withExtra(u"file|main|WhisperLargeV3Turbo|model.gguf|0|%1"_s.arg(sha256Hex(QByteArray())));
        QTest::newRow("a bundle source nobody uses") << withExtra(u"source|local|bundle://weights.bin"_s);
        QTest::newRow("an extra remark") << withLine(4, validLines()[4] + u"extra"_s);
        // Empty pieces between dots pass as well as numbers, so the rule is about the characters
        // used and not the shape of the version.
        QTest::newRow("versions of dots and plain numbers")
            << withLine(4, validLines()[4].replace(u"|0.1|0|"_s, u"|..|14.0|"_s));
        QTest::newRow("a sign before a number") << withLine(4, validLines()[4].replace(u"|4|"_s, u"|+4|"_s));
        QTest::newRow("letters of another script in a path")
            << withExtra(u"file|main|GemmaModel|модель/файл-1.bin|0|%1"_s.arg(sha256Hex(QByteArray())));
        QTest::newRow("comments anywhere") << (validLines() << u"#|nothing|here"_s);
        // The whole catalogue is a single list entry, so the join with line feeds in the test adds
        // nothing. The line separator splits the lines, and the next-line and vertical-tab
        // characters at the end must leave just blank lines.
        QTest::newRow("breaks of every kind")
            << QStringList{validLines().join(QChar(0x2028)) + QChar(0x85) + QChar(0x0B)};
    }

    void acceptsWhatTheRulesAllow()
    {
        QFETCH(QStringList, lines);
        const Result<Catalog, CatalogProblem> catalog = parseCatalog(lines.join(u'\n'));
        // The message asks for the error just when there is one, because QVERIFY2 may build its
        // message even if the check passes.
        QVERIFY2(catalog.hasValue(), qPrintable(catalog ? QString() : catalog.error().text()));
    }

    void rejectsTheWholeCatalogueForOneBrokenRule_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("line"); // of the problem; 0 for the rules over the whole text

        const QString model = validLines()[4];
        QTest::newRow("empty") << QStringList{} << 0;
        QTest::newRow("comments only") << QStringList{u"# nothing"_s} << 0;
        // replace() changes the string it is called on, so rows work on a copy and leave model as
        // it was for the rows after them.
        QTest::newRow("a model only disabled")
            << withLine(4, QString(model).replace(u"|enabled|"_s, u"|disabled|"_s)) << 0;
        QTest::newRow("a second line after the enabled one")
            << withExtra(QString(model).replace(u"|enabled|"_s, u"|disabled|"_s)) << 8;
        QTest::newRow("spaces around a separator") << withLine(4, QString(model).replace(u"|2.0|"_s, u" |2.0| "_s)) << 5;
        QTest::newRow("a comment after a space") << withExtra(u" # comment"_s) << 8;
        QTest::newRow("an unknown kind") << withExtra(u"Model|x"_s) << 8;
        // Cutting off the final bar removes the empty thirteenth column, which leaves twelve.
        QTest::newRow("twelve model columns") << withLine(4, model.chopped(1)) << 5;
        QTest::newRow("an unknown model") << withLine(4, QString(model).replace(u"GemmaModel|"_s, u"gemmamodel|"_s)) << 5;
        QTest::newRow("a digest with a capital")
            << withExtra(gemmaFile.arg(u"x.bin"_s).replace(u"ba7816bf"_s, u"BA7816BF"_s)) << 8;
        QTest::newRow("a digest of 63 digits") << withExtra(gemmaFile.arg(u"x.bin"_s).chopped(1)) << 8;
        QTest::newRow("a digest of 65 digits") << withExtra(gemmaFile.arg(u"x.bin"_s) + u'0') << 8;
        // Download size, installed size and free space all rise to 3014 together. Raising the
        // first alone would break the rules on the other two, and the row would no longer test the
        // sum of the files.
        QTest::newRow("download size above the files")
            << withLine(4, QString(model).replace(u"|3013|3013|"_s, u"|3014|3014|"_s).replace(u"|4|3013|"_s, u"|4|3014|"_s))
            << 0;
        QTest::newRow("installed size apart from download size")
            << withLine(4, QString(model).replace(u"|3013|3013|"_s, u"|3013|3014|"_s)) << 0;
        QTest::newRow("free space below the download size")
            << withLine(4, QString(model).replace(u"|4|3013|"_s, u"|4|3012|"_s)) << 5;
        QTest::newRow("a plain http source") << withLine(1, u"source|main|http://models.invalid/"_s) << 2;
        QTest::newRow("an upper-case HTTPS source") << withLine(1, u"source|main|HTTPS://models.invalid/"_s) << 2;
        QTest::newRow("a file source") << withLine(1, u"source|main|file:///etc/"_s) << 2;
        QTest::newRow("a source declared twice") << withExtra(validLines()[1]) << 8;
        QTest::newRow("a path going up") << withExtra(gemmaFile.arg(u"../x"_s)) << 8;
        QTest::newRow("an absolute path") << withExtra(gemmaFile.arg(u"/etc/x"_s)) << 8;
        // File calls of the system end a name at a NUL, so this path would there become plain x, a
        // different file from the one listed.
        QTest::newRow("a NUL in a path") << withExtra(gemmaFile.arg(u"x"_s + QChar(0) + u".bin"_s)) << 8;
        QTest::newRow("a dot piece") << withExtra(gemmaFile.arg(u"a/./x"_s)) << 8;
        QTest::newRow("an empty piece") << withExtra(gemmaFile.arg(u"a//x"_s)) << 8;
        QTest::newRow("a backslash") << withExtra(gemmaFile.arg(u"a\\x"_s)) << 8;
        QTest::newRow("a space in a path") << withExtra(gemmaFile.arg(u"a x"_s)) << 8;
        // The added file has zero bytes, so the totals still hold and the repeated path is the one
        // rule broken.
        QTest::newRow("the same path twice in one model")
            << withExtra(u"file|main|GemmaModel|model.gguf|0|%1"_s.arg(sha256Hex(QByteArray()))) << 8;
        QTest::newRow("an undeclared source")
            << withLine(6, QString(validLines()[6]).replace(u"file|main|"_s, u"file|other|"_s)) << 0;
        QTest::newRow("a size with a space") << withLine(4, QString(model).replace(u"|4|"_s, u"| 4|"_s)) << 5;
        // This is 2^63, one more than a signed 64-bit number can hold.
        QTest::newRow("a size beyond 64 bits")
            << withLine(4, QString(model).replace(u"|4|"_s, u"|9223372036854775808|"_s)) << 5;
        // Either size alone is the largest signed 64-bit number and passes as a line. Their sum
        // does not fit, so the problem belongs to the whole text.
        QTest::newRow("file sizes that overflow together")
            << (validLines() << u"file|main|GemmaModel|a|9223372036854775807|%1"_s.arg(sha256Hex("a"))
                             << u"file|main|GemmaModel|b|9223372036854775807|%1"_s.arg(sha256Hex("b")))
            << 0;
        QTest::newRow("a version with a letter") << withLine(4, QString(model).replace(u"|0.1|0|"_s, u"|0.1a|0|"_s)) << 5;
        QTest::newRow("a negative file size") << withExtra(gemmaFile.arg(u"x.bin"_s).replace(u"|3|"_s, u"|-3|"_s)) << 8;
    }

    void rejectsTheWholeCatalogueForOneBrokenRule()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, line);
        const Result<Catalog, CatalogProblem> catalog = parseCatalog(lines.join(u'\n'));
        QVERIFY(!catalog.hasValue());
        QCOMPARE(catalog.error().line, line);
        QVERIFY(!catalog.error().reason.isEmpty());
    }

    // Each row gives the two minimums, then the versions at hand, then the expected answer.
    void compatibilityComparesVersionsAsNumbers_data()
    {
        QTest::addColumn<QString>("minimumApp");
        QTest::addColumn<QString>("minimumSystem");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("compatible");

        // Missing pieces count as zero, so 14 equals 14.0.0.
        QTest::newRow("system equal to its minimum") << u"1"_s << u"14"_s << u"1"_s << u"14.0.0"_s << true;
        QTest::newRow("patch below") << u"1"_s << u"14.5.1"_s << u"1"_s << u"14.5.0"_s << false;
        QTest::newRow("major below") << u"1"_s << u"15"_s << u"1"_s << u"14.7.2"_s << false;
        QTest::newRow("kernel text after the numbers") << u"1"_s << u"6.1"_s << u"1"_s << u"6.1.0-18-amd64"_s << true;
        QTest::newRow("a fourth piece in the minimum") << u"1"_s << u"6.1.0.1"_s << u"1"_s << u"6.1.0"_s << false;
        // Compared as text, 1.9 would come after 1.10. As numbers, 9 is below 10, so the app is
        // too old.
        QTest::newRow("app 1.9 under 1.10") << u"1.10"_s << u"0"_s << u"1.9"_s << u"6.1"_s << false;
        QTest::newRow("app 1.10.1 over 1.10") << u"1.10"_s << u"0"_s << u"1.10.1"_s << u"6.1"_s << true;
        // An unknown system fails even against a minimum of 0, so it is not treated as version
        // zero.
        QTest::newRow("no system version") << u"0"_s << u"0"_s << u"1"_s << QString() << false;
        QTest::newRow("no app version counts as 0.0.0") << u"0.1"_s << u"0"_s << u"0.0.0"_s << u"6.1"_s << false;
    }

    void compatibilityComparesVersionsAsNumbers()
    {
        QFETCH(QString, minimumApp);
        QFETCH(QString, minimumSystem);
        QFETCH(QString, app);
        QFETCH(QString, system);
        QFETCH(bool, compatible);
        Descriptor descriptor;
        descriptor.minimumAppVersion = minimumApp;
        descriptor.minimumSystemVersion = minimumSystem;
        QCOMPARE(isCompatible(descriptor, app, system), compatible);
    }

    // The list must follow the order of the enum, since the loop turns its index into a
    // FailureCode. Inserting a code in the middle shifts those after it. Both directions are
    // checked, so text and code have to map back to each other.
    void failureCodesKeepTheirTextsAndMessages()
    {
        const QStringList raw{u"MODEL_MANIFEST_INVALID"_s,        u"MODEL_SOURCE_UNAVAILABLE"_s,
                              u"MODEL_DOWNLOAD_NETWORK_FAILURE"_s, u"MODEL_INSUFFICIENT_DISK_SPACE"_s,
                              u"MODEL_CHECKSUM_MISMATCH"_s,        u"MODEL_STORAGE_FAILURE"_s,
                              u"MODEL_INCOMPATIBLE"_s};
        for (int i = 0; i < raw.size(); ++i) {
            QCOMPARE(failureCodeRawValue(FailureCode(i)), raw[i]);
            QCOMPARE(failureCodeFromRawValue(raw[i]), FailureCode(i));
            QVERIFY(!failureMessage(FailureCode(i)).isEmpty());
        }
        // Lookup is exact, capitals included; a near match yields nothing and not a default code.
        QCOMPARE(failureCodeFromRawValue(u"model_incompatible"), std::nullopt);
        QCOMPARE(failureMessage(FailureCode::InsufficientDiskSpace),
                 u"There is not enough free space for a safe installation."_s);
        QCOMPARE(modelIDFromRawValue(u"GemmaModel"), ModelID::GemmaModel);
        QCOMPARE(modelIDFromRawValue(u"gemmaModel"), std::nullopt);
    }
};

TALVOR_TEST_MAIN(ModelCatalogTest)
#include "tst_modelcatalog.moc"
