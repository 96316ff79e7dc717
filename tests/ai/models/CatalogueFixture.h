/*
 * Builds the text of a model catalogue from models held in memory, so that tests need no real
 * model files. Sizes and digests are computed from the bytes of each file, so they agree with the
 * content a test writes from the same fixture. Fields are joined with a bar and nothing is
 * escaped, so no value may contain a bar or a line break.
 */
#pragma once

#include "ai/models/ModelCatalog.h"
#include "core/Sha256.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace talvor::test {

// One file of a model in a test catalogue, with the bytes its digest and size come from.
struct FixtureFile {
    QString path;
    QByteArray bytes;
    // Must be a key of the sources map given to catalogueLines, or the file line names a source
    // that has no line.
    QString source = QStringLiteral("main");
};

struct FixtureModel {
    ModelID id = ModelID::GemmaModel;
    QString version = QStringLiteral("2.0");
    QList<FixtureFile> files;
    qint64 requiredFreeBytes = -1; // -1: the download size
    QString minimumAppVersion = QStringLiteral("0.1");
    QString minimumSystemVersion = QStringLiteral("0");

    qint64 totalBytes() const
    {
        qint64 total = 0;
        for (const FixtureFile &file : files)
            total += file.bytes.size();
        return total;
    }
};

// The total fills both size fields. A negative requiredFreeBytes is replaced by it too, which
// gives 3013 (3000 + 13 bytes) for the chat model of twoModels, while 0 is written as 0. The empty
// last field makes the line end with a bar.
inline QString modelLine(const FixtureModel &model, const QString &availability = QStringLiteral("enabled"))
{
    const QString total = QString::number(model.totalBytes());
    return QStringList{QStringLiteral("model"), modelIDRawValue(model.id), modelIDRawValue(model.id) + QStringLiteral(" model"),
                       model.version, total, total, model.minimumAppVersion, model.minimumSystemVersion,
                       QStringLiteral("4"),
                       model.requiredFreeBytes < 0 ? total : QString::number(model.requiredFreeBytes),
                       QStringLiteral("a remark"), availability, QString()}
        .join(u'|');
}

inline QString fileLine(ModelID id, const FixtureFile &file)
{
    return QStringList{QStringLiteral("file"), file.source, modelIDRawValue(id), file.path,
                       QString::number(file.bytes.size()), sha256Hex(file.bytes)}
        .join(u'|');
}

// The lines of a catalogue: the sources, then each model's line and file lines.
inline QStringList catalogueLines(const QMap<QString, QString> &sources, const QList<FixtureModel> &models)
{
    QStringList lines{QStringLiteral("# a test catalogue")};
    for (auto source = sources.cbegin(); source != sources.cend(); ++source)
        lines.append(QStringLiteral("source|%1|%2").arg(source.key(), source.value()));
    for (const FixtureModel &model : models) {
        lines.append(modelLine(model));
        for (const FixtureFile &file : model.files)
            lines.append(fileLine(model.id, file));
    }
    return lines;
}

inline QString catalogueText(const QMap<QString, QString> &sources, const QList<FixtureModel> &models)
{
    // join puts breaks only between lines, so the one that ends the last line is added here.
    return catalogueLines(sources, models).join(u'\n') + u'\n';
}

// A speech model of one file in a sub-folder and a chat model of two files.
inline QList<FixtureModel> twoModels()
{
    // Members left out keep their defaults, so both models need a source named "main".
    return {
        FixtureModel{ModelID::WhisperLargeV3Turbo, QStringLiteral("3"),
                     {FixtureFile{QStringLiteral("encoder/weights.bin"), QByteArray("speech weights")}}},
        FixtureModel{ModelID::GemmaModel, QStringLiteral("2.0"),
                     {FixtureFile{QStringLiteral("model.gguf"), QByteArray(3000, 'g')},
                      FixtureFile{QStringLiteral("tokenizer.json"), QByteArray("{\"tokens\":[]}")}}},
    };
}

} // namespace talvor::test
