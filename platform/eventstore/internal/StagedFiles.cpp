/*
 * Lists the held files of one folder by walking the whole map, which is keyed by full path.
 */
#include "platform/eventstore/internal/StagedFiles.h"

namespace talvor {

std::vector<std::pair<QString, FileRecordPtr>> StagedFiles::in(const QString &folder) const
{
    std::vector<std::pair<QString, FileRecordPtr>> result;
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
        const qsizetype slash = file.key().lastIndexOf(QLatin1Char('/'));
        if (QStringView(file.key()).left(slash) == folder)
            result.emplace_back(file.key().mid(slash + 1), *file);
    }
    // Hash order, so callers can't rely on a sequence.
    return result;
}

} // namespace talvor
