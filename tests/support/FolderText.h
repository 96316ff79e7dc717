#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

namespace talvor::test {

// The texts of the files of `folder` whose names match `nameFilters` (every file without),
// joined; with `flags`, of its subfolders too.
inline QByteArray joinedFileTexts(const QString &folder, const QStringList &nameFilters = {},
                                  QDirIterator::IteratorFlags flags = QDirIterator::NoIteratorFlags)
{
    QByteArray all;
    QDirIterator it(folder, nameFilters, QDir::Files, flags);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace talvor::test
