#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace talvor::test {

// A sound server of the test's own: PulseAudio in user mode on a temporary folder, with a
// null sink as the default output and a source fed from a pipe as the default microphone. The
// process that makes it talks to this server only (PULSE_SERVER); it is stopped by its pid.
class PrivatePulseServer {
public:
    PrivatePulseServer()
    {
        const QString socket = m_folder.filePath(QStringLiteral("native"));
        QFile script(m_folder.filePath(QStringLiteral("test.pa")));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=testsink rate=16000 channels=1\n"
                                    "load-module module-pipe-source source_name=testmic file=%2 format=float32le "
                                    "rate=16000 channels=1\n"
                                    "set-default-sink testsink\n"
                                    "set-default-source testmic\n")
                         .arg(socket, microphonePipe())
                         .toUtf8());
        script.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_folder.filePath(QStringLiteral("state")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        // Its output stays with the QProcess, so that a server slow to end never holds the
        // test's own output open.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error")});
        if (!m_server.waitForStarted())
            return;
        // The socket is bound before the other modules load; the pipe comes last.
        for (int wait = 0; wait < 200 && !(QFileInfo::exists(socket) && QFileInfo::exists(microphonePipe())); ++wait)
            QTest::qWait(50);
        m_ready = QFileInfo::exists(socket) && QFileInfo::exists(microphonePipe());
        ::setenv("PULSE_SERVER", qPrintable(QStringLiteral("unix:") + socket), 1);
    }

    ~PrivatePulseServer()
    {
        const pid_t pid = pid_t(m_server.processId());
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (!m_server.waitForFinished(5000)) {
                ::kill(pid, SIGKILL);
                m_server.waitForFinished(5000);
            }
        }
        ::unsetenv("PULSE_SERVER");
    }

    bool isReady() const { return m_ready; }
    // The server stops answering, as a frozen one does, until it resumes.
    void pause() { ::kill(pid_t(m_server.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_server.processId()), SIGCONT); }
    QString microphonePipe() const { return m_folder.filePath(QStringLiteral("microphone.fifo")); }

    // What the microphone hears next: 16 kHz mono float samples, fed as a microphone gives them,
    // 100 ms at a time in real time (the event loop runs in between). Fed all at once, a loaded
    // machine's recorder rightly gives up: no real microphone outruns the disk like that.
    bool speakIntoMicrophone(const QList<float> &samples) const
    {
        const int pipe = ::open(QFile::encodeName(microphonePipe()).constData(), O_WRONLY);
        if (pipe < 0)
            return false;
        constexpr qsizetype samplesPerChunk = 1600;
        QElapsedTimer clock;
        clock.start();
        bool written = true;
        for (qsizetype first = 0; written && first < samples.size(); first += samplesPerChunk) {
            const qint64 due = first * 1000 / 16000;
            if (const qint64 early = due - clock.elapsed(); early > 0)
                QTest::qWait(int(early));
            const qsizetype bytes = std::min(samplesPerChunk, samples.size() - first) * qsizetype(sizeof(float));
            written = ::write(pipe, samples.constData() + first, size_t(bytes)) == bytes;
        }
        ::close(pipe);
        return written;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    bool m_ready = false;
};

} // namespace talvor::test
