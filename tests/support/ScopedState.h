// Guards that set a program-wide value for one scope and put it back, so that no test leaves its
// changes to the next.
#pragma once

// Scope guards for the program-wide state a test changes: each puts back what it found, so a test
// leaves the next one (in the same process) the program as the wiring point made it.

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <sys/stat.h>
#include <type_traits>
#include <utility>

// Gives a program-wide variable (a pointer, a flag) a value for one scope.
template <class T>
class CScopedValue {
public:
    CScopedValue(T& variable, T value) : m_variable(variable), m_saved(std::move(variable)) {
        m_variable = std::move(value);
    }
    ~CScopedValue() { m_variable = std::move(m_saved); }
    CScopedValue(const CScopedValue&) = delete;
    CScopedValue& operator=(const CScopedValue&) = delete;

private:
    T& m_variable;
    T m_saved;
};

// Keeps a program-wide variable (a record, a per-node table) as it was and puts it back at the end of
// the scope, whatever the scope did to it.
template <class T>
class CSavedValue {
public:
    explicit CSavedValue(T& variable) : m_variable(variable) {
        static_assert(!std::is_array_v<T> || std::is_trivially_copyable_v<T>);
        if constexpr (std::is_array_v<T>)
            std::memcpy(&m_saved, &variable, sizeof(T));
        else
            m_saved = variable;
    }
    ~CSavedValue() {
        if constexpr (std::is_array_v<T>)
            std::memcpy(&m_variable, &m_saved, sizeof(T));
        else
            m_variable = m_saved;
    }
    CSavedValue(const CSavedValue&) = delete;
    CSavedValue& operator=(const CSavedValue&) = delete;

private:
    T& m_variable;
    std::remove_cv_t<T> m_saved;
};

// Runs the program's timers at a scale for one scope.
class CScopedTimerScale {
public:
    explicit CScopedTimerScale(double factor) : m_saved(CClock::TimerScale()) {
        CClock::SetTimerScale(factor);
    }
    ~CScopedTimerScale() { CClock::SetTimerScale(m_saved); }
    CScopedTimerScale(const CScopedTimerScale&) = delete;
    CScopedTimerScale& operator=(const CScopedTimerScale&) = delete;

private:
    double m_saved;
};

// Sets (or, with a null value, removes) an environment variable for one scope.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~CScopedEnv() {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// The process's umask for one scope.
class CScopedUmask {
public:
    explicit CScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~CScopedUmask() { ::umask(m_saved); }
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_saved;
};
