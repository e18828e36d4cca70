#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// An X server of its own for a benchmark's runs (Xvfb, when it is installed),
// so that the programs start the way they do on a desktop: the xcb platform,
// a real connection to a display server, its fonts and first expose. The
// server picks a free display number itself (several benchmarks may run at
// once) and is stopped when this goes.
class VirtualDisplay
{
public:
    // Whether an Xvfb program is on PATH.
    static bool available();

    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts the server and waits until it accepts connections; false (with
    // the reason in errorText()) when it did not start.
    bool start();
    // ":N", once started.
    QString name() const { return m_name; }
    QString errorText() const { return m_error; }

    // `environment` with the programs pointed at this display.
    QProcessEnvironment environmentFor(QProcessEnvironment environment) const;

private:
    std::unique_ptr<QProcess> m_server;
    QString m_name;
    QString m_error;
};
