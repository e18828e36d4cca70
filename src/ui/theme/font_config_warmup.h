#pragma once

#include <thread>

namespace zelko::theme {

// Loads the system's font configuration on a second thread while the
// toolkit starts. Where fonts are found through fontconfig (Linux and other
// Unix desktops), the first text the window measures otherwise waits for it:
// about 5 ms of reading the configuration files and font caches, which a
// second core can do while the main thread loads the platform plugin.
// Elsewhere it does nothing.
class FontConfigWarmup
{
public:
    FontConfigWarmup();
    ~FontConfigWarmup() { finish(); }

    // Waits for the configuration: call it before the first text is measured.
    // Two threads loading it at once would both read it in full.
    void finish();

private:
    std::thread m_thread;
};

} // namespace zelko::theme
