#pragma once

#include <QCoreApplication>
#include <QObject>

namespace talvor::test {

// Holds an answer until the test lets it go; opening also runs what the answer resumes.
class OpenGate : public QObject {
    Q_OBJECT

public:
    void open()
    {
        Q_EMIT opened();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

Q_SIGNALS:
    void opened();
};

} // namespace talvor::test
