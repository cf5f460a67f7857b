#pragma once

// The C library's locale of a German desktop for one test, put back when it ends. Qt makes the
// desktop's locale the process locale at start-up; a GoogleTest program has no Qt application,
// so a test that reads numbers under it sets it here.

#include <clocale>
#include <string>

class ProcessLocale {
public:
    // Switches to `name`; available() says whether the system has it (scripts/deps.sh
    // generates de_DE.UTF-8).
    explicit ProcessLocale(const char* name = "de_DE.UTF-8")
        : m_previous(std::setlocale(LC_ALL, nullptr)),
          m_available(std::setlocale(LC_ALL, name) != nullptr) {}
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    [[nodiscard]] bool available() const { return m_available; }

private:
    std::string m_previous;
    bool m_available;
};
