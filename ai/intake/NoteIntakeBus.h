#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

namespace talvor {

class NoteServiceProvider;

// The desktop's form of "make a note of this text": a session-bus method any local program
// may call. Texts over the size limit and calls beyond the rate limit are refused with a
// reason; accepted texts go to the provider, which names the note it created in a toast.
class NoteIntakeBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.talvor.Talvor.NoteIntake")

public:
    struct Limits {
        qsizetype maximumBytes = 1 << 20;
        int callsPerWindow = 10;
        std::chrono::milliseconds window = std::chrono::minutes(1);
    };

    static constexpr const char *path = "/org/talvor/Talvor/NoteIntake";
    // The name other programs address; the first instance of the program owns it.
    static constexpr const char *serviceName = "org.talvor.Talvor.NoteIntake";

    NoteIntakeBus(NoteServiceProvider &provider, Limits limits, QObject *parent = nullptr);
    // Exports the object on `bus` under `path` and takes `serviceName`; false when either is
    // taken or there is no bus.
    bool registerOn(QDBusConnection bus);

public Q_SLOTS:
    // An empty reply when the text was taken, else why it was not.
    Q_SCRIPTABLE QString NewNote(const QString &text);
    Q_SCRIPTABLE QString SummarizeNote(const QString &text);

private:
    QString take(const QString &text, bool summarize);

    NoteServiceProvider &m_provider;
    Limits m_limits;
    QList<std::chrono::steady_clock::time_point> m_recentCalls;
};

} // namespace talvor
