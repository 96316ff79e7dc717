/*
 * Brings up the keyring and then Radicale, and stops at the first that does not answer.
 */
#include "tests/support/CalDAVServers.h"

namespace talvor::test {

bool CalDAVServers::isInstalled()
{
    return RadicaleServer::isInstalled() && PrivateKeyring::isInstalled();
}

bool CalDAVServers::start()
{
    m_keyring = std::make_unique<PrivateKeyring>();
    if (!m_keyring->isRunning()) {
        m_failure = "the test's keyring did not start";
        return false;
    }
    // m_folder is the first member and so the last destroyed: the server has stopped before its
    // files are deleted.
    m_radicale = std::make_unique<RadicaleServer>(m_folder.filePath(QStringLiteral("radicale")),
                                                  QMap<QString, QString>{{user, password}});
    if (!m_radicale->start()) {
        m_failure = "radicale did not start: " + m_radicale->output();
        return false;
    }
    return true;
}

} // namespace talvor::test
