// How a lower folder calls up into a higher one without including it: one installed host per
// interface, set at the wiring point; tests swap one for a scope.

#pragma once

#include <QtGlobal>

// The one installed implementation of an interface through which a lower folder reaches a higher
// one. The program installs every host at its one wiring point (src/corvane/Wiring.cpp); a call
// before that is a wiring fault and stops a debug build. A release build then answers with the
// interface's own defaults, which do nothing.
template <class Interface>
class CHostSlot {
public:
    static void Install(Interface* host) { s_host = host; }
    static Interface* Installed() { return s_host; }
    static Interface& Get() {
        Q_ASSERT_X(s_host, "CHostSlot::Get", "interface called before the wiring point installed it");
        if (s_host)
            return *s_host;
        static Interface defaults;
        return defaults;
    }

private:
    static inline Interface* s_host = nullptr;
};

// Installs a host for one scope and puts the previous one back (tests and nested wiring).
template <class Interface>
class CScopedHost {
public:
    explicit CScopedHost(Interface* host) : m_previous(CHostSlot<Interface>::Installed()) {
        CHostSlot<Interface>::Install(host);
    }
    ~CScopedHost() { CHostSlot<Interface>::Install(m_previous); }
    CScopedHost(const CScopedHost&) = delete;
    CScopedHost& operator=(const CScopedHost&) = delete;

private:
    Interface* m_previous;
};
