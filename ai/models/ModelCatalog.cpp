/*
 * Turns the "|"-separated catalogue text into one descriptor per known model, and decides whether
 * a model may run on a given application and system version. The text is cut into lines, each line
 * is checked by its record kind and stored, and the rules that span several lines run after the
 * last line, so records may come in any order. The first broken rule ends the parse and nothing
 * partial is returned. The small text rules at the top are shared by the record checks, and the
 * integer reader also serves the version comparison. The conversions between enums and texts index
 * fixed tables by enum value.
 */
#include "ai/models/ModelCatalog.h"

#include "core/LocalizedText.h"
#include "core/Sha256.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <array>
#include <limits>

namespace talvor {
namespace {

// Indexed by the numeric value of ModelID, so the order must follow the enum. The texts are also
// hashed into each fingerprint, so changing one changes the fingerprint of that model.
constexpr std::array<QStringView, 2> modelTexts{u"WhisperLargeV3Turbo", u"GemmaModel"};
// Indexed by the numeric value of FailureCode; a code inserted in the enum needs its text at the
// same position here.
constexpr std::array<QStringView, 7> failureTexts{
    u"MODEL_MANIFEST_INVALID",        u"MODEL_SOURCE_UNAVAILABLE", u"MODEL_DOWNLOAD_NETWORK_FAILURE",
    u"MODEL_INSUFFICIENT_DISK_SPACE", u"MODEL_CHECKSUM_MISMATCH",  u"MODEL_STORAGE_FAILURE",
    u"MODEL_INCOMPATIBLE",
};

bool isLineBreak(char32_t c)
{
    // The range covers line feed, vertical tab, form feed and carriage return; the others are next
    // line, line separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The lines of the text; a CR LF pair is one break and empty lines vanish.
QStringList catalogLines(const QString &text)
{
    QStringList lines;
    QString current;
    // Works on whole code points, so a character outside the basic plane is not cut into its two
    // surrogates.
    const QList<uint> scalars = text.toUcs4();
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (!isLineBreak(c)) {
            current.append(QString::fromUcs4(&c, 1));
            continue;
        }
        if (c == 0x0D && i + 1 < scalars.size() && scalars[i + 1] == 0x0A)
            ++i;
        if (!current.isEmpty())
            lines.append(std::exchange(current, {}));
    }
    // The last line counts even when no line break follows it.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

bool isLetterOrNumber(char32_t c)
{
    // This is the Unicode test, so letters and numbers beyond ASCII pass too.
    return QChar::isLetterOrNumber(c);
}

// Accepts one or more letters, numbers, dots, underscores and hyphens. "." and ".." pass as well,
// which is why the path rule tests for them separately.
bool passesIdentifierRule(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const uint c : text.toUcs4()) {
        if (!isLetterOrNumber(c) && c != u'.' && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

// An optional sign and decimal digits only, within the signed 64-bit range.
std::optional<qint64> integerValue(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Rejects an empty text and a lone sign, which would otherwise read as zero.
    if (i == text.size())
        return std::nullopt;
    // Accumulate toward the sign's side, so that the lowest value fits too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (negative) {
            // Tests before multiplying, because signed overflow is undefined. The division rounds
            // toward zero, which makes the bound exact: after -922337203685477580 the digit 8
            // still fits and gives the lowest value, while 9 is refused.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            // The mirror of the test above: after 922337203685477580 the digit 7 is accepted and
            // gives the highest value, while 8 is refused.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

bool passesVersionRule(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Empty pieces are skipped, so "1." passes like "1". isCompatible splits the minimum system
    // version the same way, so it can convert each piece accepted here.
    for (const QString &piece : text.split(u'.', Qt::SkipEmptyParts)) {
        if (!integerValue(piece))
            return false;
    }
    return true;
}

bool passesPathRule(const QString &text)
{
    if (text.isEmpty() || text.startsWith(u'/') || text.contains(u'\\'))
        return false;
    // Empty pieces are kept here, so "a//b" and "a/" fail. Together with the refusal of a leading
    // "/", of backslashes and of "..", this keeps a path below the folder it is appended to.
    for (const QString &piece : text.split(u'/')) {
        if (piece.isEmpty() || piece == u"." || piece == u"..")
            return false;
        if (!passesIdentifierRule(piece))
            return false;
    }
    return true;
}

bool passesDigestRule(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        // Upper-case digits are refused, so a digest has a single spelling; its text goes into the
        // fingerprint as written.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool isSourceLocation(const QString &text)
{
    // The scheme test is case-sensitive, so "HTTPS:" is refused. The location must also parse as a
    // URL in strict mode.
    if (!text.startsWith(QLatin1String("https:")) && !text.startsWith(QLatin1String("bundle:")))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

// What a model record brings before its files are known.
struct Header {
    ModelID id;
    QString displayName;
    QString version;
    qint64 downloadBytes;
    qint64 installedBytes;
    QString minimumAppVersion;
    QString minimumSystemVersion;
    qint64 minimumMemoryGB;
    // Never below downloadBytes; modelRecord refuses a smaller figure.
    qint64 requiredFreeBytes;
    QString remark;
    // None when the last column of the model line is empty.
    std::optional<QString> extraRemark;
};

// Collects the records of one text in its maps. They are not cleared between calls, so each text
// needs a parser of its own, as parseCatalog provides.
class CatalogParser {
public:
    Result<Catalog, CatalogProblem> parse(const QString &text)
    {
        const QStringList lines = catalogLines(text);
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QString &line = lines[index];
            // A comment needs its "#" in the first column; after a space the line is taken for a
            // record of unknown kind.
            if (line.startsWith(u'#'))
                continue;
            m_line = int(index + 1);
            if (const std::optional<QString> broken = record(line.split(u'|')))
                return Failure{CatalogProblem{m_line, *broken}};
        }
        m_line = 0;
        Catalog catalog;
        // Both models must have a header before any descriptor is built, because makeDescriptor
        // looks its header up without testing for it.
        for (const ModelID id : allModelIDs()) {
            if (!m_headers.contains(id))
                return Failure{CatalogProblem{0, QStringLiteral("%1 has no enabled model line").arg(modelIDRawValue(id))}};
        }
        for (const ModelID id : allModelIDs()) {
            Result<Descriptor, CatalogProblem> descriptor = makeDescriptor(id);
            if (!descriptor)
                return Failure{descriptor.error()};
            catalog.descriptors.append(std::move(descriptor).value());
        }
        catalog.sources = m_sources;
        return catalog;
    }

private:
    // The broken rule of one record, or none.
    std::optional<QString> record(const QStringList &columns)
    {
        // Splitting yields at least one column, so there is a first one to read.
        const QString &kind = columns.first();
        if (kind == u"model")
            return modelRecord(columns);
        if (kind == u"source")
            return sourceRecord(columns);
        if (kind == u"file")
            return fileRecord(columns);
        return QStringLiteral("unknown record kind \"%1\"").arg(kind);
    }

    // Checks the columns from left to right and returns the first broken rule; the header is
    // stored only after all of them pass.
    std::optional<QString> modelRecord(const QStringList &c)
    {
        // The optional second remark still needs its column, so a line without one ends with "|".
        if (c.size() != 13)
            return QStringLiteral("a model line has 13 columns, not %1").arg(c.size());
        const std::optional<ModelID> id = modelIDFromRawValue(c[1]);
        if (!id)
            return QStringLiteral("unknown model \"%1\"").arg(c[1]);
        if (c[2].isEmpty())
            return QStringLiteral("empty display name");
        if (!passesIdentifierRule(c[3]))
            return QStringLiteral("bad version \"%1\"").arg(c[3]);
        const std::optional<qint64> download = integerValue(c[4]);
        if (!download || *download < 1)
            return QStringLiteral("bad download size \"%1\"").arg(c[4]);
        const std::optional<qint64> installed = integerValue(c[5]);
        if (!installed || *installed < 1)
            return QStringLiteral("bad installed size \"%1\"").arg(c[5]);
        if (!passesVersionRule(c[6]))
            return QStringLiteral("bad minimum application version \"%1\"").arg(c[6]);
        if (!passesVersionRule(c[7]))
            return QStringLiteral("bad minimum system version \"%1\"").arg(c[7]);
        const std::optional<qint64> memory = integerValue(c[8]);
        if (!memory || *memory < 1)
            return QStringLiteral("bad memory figure \"%1\"").arg(c[8]);
        const std::optional<qint64> freeBytes = integerValue(c[9]);
        // The free space asked for must at least hold the download itself.
        if (!freeBytes || *freeBytes < *download)
            return QStringLiteral("bad required free space \"%1\"").arg(c[9]);
        if (c[10].isEmpty())
            return QStringLiteral("empty remark");
        if (c[11] != u"enabled" && c[11] != u"disabled")
            return QStringLiteral("availability \"%1\" is neither enabled nor disabled").arg(c[11]);
        // Runs before the availability is looked at, so after an enabled line any further line for
        // that model is refused, even a disabled one. Disabled lines before it are accepted.
        if (m_headers.contains(*id))
            return QStringLiteral("%1 already has an enabled model line").arg(c[1]);
        // A disabled line has passed the same checks but leaves nothing behind, so a model with
        // only disabled lines fails the parse later.
        if (c[11] == u"enabled") {
            m_headers.insert(*id, Header{*id, c[2], c[3], *download, *installed, c[6], c[7], *memory, *freeBytes,
                                         c[10], c[12].isEmpty() ? std::nullopt : std::optional<QString>(c[12])});
        }
        return std::nullopt;
    }

    std::optional<QString> sourceRecord(const QStringList &c)
    {
        if (c.size() != 3)
            return QStringLiteral("a source line has 3 columns, not %1").arg(c.size());
        if (!passesIdentifierRule(c[1]))
            return QStringLiteral("bad source identifier \"%1\"").arg(c[1]);
        if (m_sources.contains(c[1]))
            return QStringLiteral("source \"%1\" is declared twice").arg(c[1]);
        if (!isSourceLocation(c[2]))
            return QStringLiteral("source location \"%1\" is neither https nor bundle").arg(c[2]);
        m_sources.insert(c[1], c[2]);
        return std::nullopt;
    }

    // Does not ask whether the source is declared, since its line may follow; makeDescriptor
    // checks that at the end.
    std::optional<QString> fileRecord(const QStringList &c)
    {
        if (c.size() != 6)
            return QStringLiteral("a file line has 6 columns, not %1").arg(c.size());
        if (!passesIdentifierRule(c[1]))
            return QStringLiteral("bad source identifier \"%1\"").arg(c[1]);
        const std::optional<ModelID> id = modelIDFromRawValue(c[2]);
        if (!id)
            return QStringLiteral("unknown model \"%1\"").arg(c[2]);
        if (!passesPathRule(c[3]))
            return QStringLiteral("file path \"%1\" is not a plain relative path").arg(c[3]);
        // The model is part of the key, so both models may list the same path while one model may
        // not list it twice.
        const QString key = c[2] + u'/' + c[3];
        if (m_pathKeys.contains(key))
            return QStringLiteral("file path \"%1\" is listed twice").arg(c[3]);
        const std::optional<qint64> size = integerValue(c[4]);
        // An empty file is allowed, unlike a model size, which must be at least 1.
        if (!size || *size < 0)
            return QStringLiteral("bad file size \"%1\"").arg(c[4]);
        if (!passesDigestRule(c[5]))
            return QStringLiteral("bad SHA-256 \"%1\"").arg(c[5]);
        m_pathKeys.insert(key);
        // Files keep the order of their lines, which matters to the fingerprint and to the choice
        // made by runtimeFile.
        m_files[*id].append(ManifestFile{c[1], c[3], *size, c[5]});
        return std::nullopt;
    }

    Result<Descriptor, CatalogProblem> makeDescriptor(ModelID id) const
    {
        // The lookup in a const map gives a default header for a missing key, so parse must have
        // confirmed the model first.
        const Header &header = m_headers[id];
        const QList<ManifestFile> files = m_files.value(id);
        const QString name = modelIDRawValue(id);
        if (files.isEmpty())
            return Failure{CatalogProblem{0, QStringLiteral("%1 has no files").arg(name)}};
        qint64 total = 0;
        for (const ManifestFile &file : files) {
            if (!m_sources.contains(file.source))
                return Failure{CatalogProblem{0, QStringLiteral("%1 names the undeclared source \"%2\"").arg(name, file.source)}};
            // Reports an overflow instead of wrapping, so that huge sizes cannot add up to a
            // plausible total.
            if (__builtin_add_overflow(total, file.size, &total))
                return Failure{CatalogProblem{0, QStringLiteral("the file sizes of %1 overflow").arg(name)}};
        }
        // Both sizes must equal the sum of the files: files of 600 and 400 bytes need 1000 in each
        // column. Download and installed size are therefore equal in an accepted catalogue.
        if (total != header.downloadBytes || total != header.installedBytes)
            return Failure{CatalogProblem{0, QStringLiteral("the file sizes of %1 do not add up to its sizes").arg(name)}};
        // The fingerprint leaves out names, remarks, minimum versions, memory and free space, so
        // editing those does not change it.
        return Descriptor{id, header.displayName, header.version, header.downloadBytes, header.installedBytes,
                          header.minimumAppVersion, header.minimumSystemVersion, header.minimumMemoryGB,
                          header.requiredFreeBytes, header.remark, header.extraRemark, files,
                          manifestFingerprint(id, header.version, total, files)};
    }

    int m_line = 0;
    QMap<ModelID, Header> m_headers;
    QMap<ModelID, QList<ManifestFile>> m_files;
    QMap<QString, QString> m_sources;
    QSet<QString> m_pathKeys;
};

// The leading dotted numbers of a system version ("6.1.0-18-amd64" gives 6, 1, 0).
QList<qint64> systemVersionNumbers(const QString &text)
{
    QList<qint64> numbers;
    for (const QString &piece : text.split(u'.')) {
        qsizetype digits = 0;
        while (digits < piece.size() && piece[digits] >= u'0' && piece[digits] <= u'9')
            ++digits;
        // A piece that starts with no digit gives an empty text, which is no number and ends the
        // reading: "6.x.3" gives 6, 0, 0.
        const std::optional<qint64> number = integerValue(piece.left(digits));
        if (!number)
            break;
        numbers.append(*number);
        // Text after the digits ends the version, so "6.8-rc1.5" gives 6, 8, 0 and the 5 is not
        // read.
        if (numbers.size() == 3 || digits < piece.size())
            break;
    }
    while (numbers.size() < 3)
        numbers.append(0);
    return numbers;
}

} // namespace

QString modelIDRawValue(ModelID id)
{
    return modelTexts[std::size_t(id)].toString();
}

std::optional<ModelID> modelIDFromRawValue(QStringView text)
{
    for (std::size_t i = 0; i < modelTexts.size(); ++i) {
        if (modelTexts[i] == text)
            return ModelID(i);
    }
    return std::nullopt;
}

// This order becomes the order of the catalogue's descriptors. A model listed here must also have
// an enabled line and files, or parsing fails.
QList<ModelID> allModelIDs()
{
    return {ModelID::WhisperLargeV3Turbo, ModelID::GemmaModel};
}

QString failureCodeRawValue(FailureCode code)
{
    return failureTexts[std::size_t(code)].toString();
}

std::optional<FailureCode> failureCodeFromRawValue(QStringView text)
{
    for (std::size_t i = 0; i < failureTexts.size(); ++i) {
        if (failureTexts[i] == text)
            return FailureCode(i);
    }
    return std::nullopt;
}

QString failureMessage(FailureCode code)
{
    // There is no default case, so a compiler that checks switches over enums can point out a code
    // without a message.
    switch (code) {
    case FailureCode::ManifestInvalid:
        return localized(u"Каталог моделей повреждён или несовместим.", u"The model catalog is damaged or incompatible.");
    case FailureCode::SourceUnavailable:
        return localized(u"Источник модели сейчас недоступен.", u"The model source is currently unavailable.");
    case FailureCode::DownloadNetworkFailure:
        return localized(u"Загрузка прервалась. Проверьте соединение и повторите.",
                         u"The download was interrupted. Check your connection and retry.");
    case FailureCode::InsufficientDiskSpace:
        return localized(u"Недостаточно свободного места для безопасной установки.",
                         u"There is not enough free space for a safe installation.");
    case FailureCode::ChecksumMismatch:
        return localized(u"Проверка SHA-256 не пройдена. Повреждённый файл удалён.",
                         u"SHA-256 verification failed. The damaged file was deleted.");
    case FailureCode::StorageFailure:
        return localized(u"Не удалось безопасно записать модель на диск.", u"The model could not be written to disk safely.");
    case FailureCode::Incompatible:
        return localized(u"Эта версия модели несовместима с этим компьютером или приложением.",
                         u"This model version is incompatible with this computer or app.");
    }
    return {};
}

QString CatalogProblem::text() const
{
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
}

std::optional<ManifestFile> runtimeFile(const Descriptor &descriptor)
{
    // The suffix is matched with its case, and the first matching file in catalogue order wins.
    const QLatin1String suffix(descriptor.id == ModelID::GemmaModel ? ".gguf" : ".bin");
    for (const ManifestFile &file : descriptor.files) {
        if (file.path.endsWith(suffix))
            return file;
    }
    return std::nullopt;
}

Result<Catalog, CatalogProblem> parseCatalog(const QString &text)
{
    return CatalogParser().parse(text);
}

QString manifestFingerprint(ModelID id, const QString &version, qint64 totalBytes, const QList<ManifestFile> &files)
{
    // The order of the parts and of the files is part of the result. Fields read from a catalogue
    // cannot contain "|", because lines are split at it, so the joined text stays unambiguous.
    QStringList parts{modelIDRawValue(id), version, QString::number(totalBytes)};
    for (const ManifestFile &file : files)
        parts << file.source << file.path << QString::number(file.size) << file.sha256;
    return sha256Hex(parts.join(u'|').toUtf8());
}

int compareNumerically(const QString &left, const QString &right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    while (i < left.size() && j < right.size()) {
        // Only when both sides stand at a digit are whole runs compared; a digit against another
        // character is compared by code unit below.
        if (isDigit(left[i]) && isDigit(right[j])) {
            const qsizetype startLeft = i;
            const qsizetype startRight = j;
            while (i < left.size() && isDigit(left[i]))
                ++i;
            while (j < right.size() && isDigit(right[j]))
                ++j;
            // Compare the runs as numbers of any length: without leading zeros, the longer is greater.
            QStringView a = QStringView(left).sliced(startLeft, i - startLeft);
            QStringView b = QStringView(right).sliced(startRight, j - startRight);
            // Keeps the last digit, so "000" becomes "0" and equals "0", and "007" equals "7".
            while (a.size() > 1 && a.front() == u'0')
                a = a.sliced(1);
            while (b.size() > 1 && b.front() == u'0')
                b = b.sliced(1);
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            // With equal lengths, the order of the digit texts is the order of the numbers. For
            // "1.10" and "1.9" the lengths 2 and 1 have already decided.
            if (const int order = a.compare(b); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        if (left[i] != right[j])
            return left[i] < right[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == left.size() && j == right.size())
        return 0;
    // When one text runs out first it is the lower one, so "1.2" comes before "1.2.0".
    return i == left.size() ? -1 : 1;
}

bool isCompatible(const Descriptor &descriptor, const QString &appVersion, const QString &systemVersion)
{
    // An unknown system version is compatible with no model.
    if (systemVersion.isEmpty())
        return false;
    // Uses the text comparison, where a missing part is not a zero: application "1.2" does not
    // meet a minimum of "1.2.0".
    if (compareNumerically(appVersion, descriptor.minimumAppVersion) < 0)
        return false;
    QList<qint64> minimum;
    for (const QString &piece : descriptor.minimumSystemVersion.split(u'.', Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> number = integerValue(piece))
            minimum.append(*number);
    }
    const QList<qint64> running = systemVersionNumbers(systemVersion);
    const qsizetype length = std::max(running.size(), minimum.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 have = i < running.size() ? running[i] : 0;
        // Missing numbers count as zero here, so a minimum of "6" is met by 6.0.0.
        const qint64 need = i < minimum.size() ? minimum[i] : 0;
        // The first difference decides: a running 6.1.0 meets a minimum of 5.15 because 6 exceeds
        // 5, and the 1 and 15 are not compared.
        if (have != need)
            return have > need;
    }
    return true;
}

} // namespace talvor
