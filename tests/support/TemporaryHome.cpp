/*
 * Makes a fresh home folder and points HOME and the XDG variables at it, for this process and the
 * children it starts afterwards. The folder must exist before anything reads those variables, and
 * temporaryHome() names it until the destructor deletes it.
 */
#include "tests/support/TemporaryHome.h"

#include <QDir>

#include <cstdlib>
#include <stdexcept>

namespace talvor::test {
namespace {
QString g_home;

void setVariable(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

TemporaryHome::TemporaryHome()
{
    // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own to change.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/talvor-test-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    m_path = QFile::decodeName(pattern);
    g_home = m_path;
    QDir root(m_path);
    for (const char *sub : {".local/share", ".config", ".cache", "runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG rules want a runtime folder that only its owner can enter.
    QFile::setPermissions(m_path + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setVariable("HOME", m_path);
    setVariable("XDG_DATA_HOME", m_path + QStringLiteral("/.local/share"));
    setVariable("XDG_CONFIG_HOME", m_path + QStringLiteral("/.config"));
    setVariable("XDG_CACHE_HOME", m_path + QStringLiteral("/.cache"));
    setVariable("XDG_RUNTIME_DIR", m_path + QStringLiteral("/runtime"));
    ::unsetenv("XDG_DATA_DIRS");
    ::unsetenv("XDG_CONFIG_DIRS");
}

TemporaryHome::~TemporaryHome()
{
    QDir(m_path).removeRecursively();
    g_home.clear();
}

QString temporaryHome()
{
    return g_home;
}

} // namespace talvor::test
