#pragma once

#include <QStringList>

#include <thread>

namespace zelko::theme {

// Loads the system's font configuration on a second thread while the
// toolkit starts. Where fonts are found through fontconfig (Linux and other
// Unix desktops), the first text the window measures otherwise waits for it:
// about 5 ms of reading the configuration files and font caches, which a
// second core can do while the main thread loads the platform plugin. The
// thread also finds which of the preferred font families is installed.
// Elsewhere it does nothing.
class FontConfigWarmup
{
public:
    explicit FontConfigWarmup(QStringList preferredFamilies);
    ~FontConfigWarmup() { finish(); }
    FontConfigWarmup(const FontConfigWarmup &) = delete;
    FontConfigWarmup &operator=(const FontConfigWarmup &) = delete;

    // Waits for the configuration: call it before the first text is measured.
    // Two threads loading it at once would both read it in full.
    void finish();

    // After finish(): the first preferred family that is installed, alone;
    // all of them when none is found (or fonts are not found through
    // fontconfig), for Qt to match.
    QStringList families() const;

private:
    QStringList m_preferred;
    int m_installed = -1; // index in m_preferred, written by the thread
    std::thread m_thread;
};

} // namespace zelko::theme
