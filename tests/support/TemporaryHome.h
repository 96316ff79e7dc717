#pragma once

#include <QString>

namespace talvor::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of the object.
// Created before Qt starts, so that no Qt path cache ever sees the real home.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
};

// The temporary home of the running test.
QString temporaryHome();

} // namespace talvor::test
