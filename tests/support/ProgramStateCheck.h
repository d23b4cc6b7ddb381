// The table of program-wide state each layer adds to: each test program puts it back before each
// test and checks it after each test, so a test that leaves state behind fails by name.
#pragma once

// The program-wide state a test could leave changed, layer by layer: each test program checks what
// its layer and the layers below it hold (a pointer, a host, the timer scale, a registry, a flag, a
// per-node table, a recordset, a counter).

#include <QString>
#include <QStringList>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

struct ProgramStateItem {
    const char* name;
    // A compact text of the value, compared with the one taken at start.
    std::function<QString()> take;
    // Puts the value the program had at start back; empty where the program has no way to.
    std::function<void()> reset = {};
};
using ProgramStateTable = std::vector<ProgramStateItem>;

QString PointerText(const void* pointer);

// The value as text: numbers, pointers and texts as they are; an array's elements parted by
// spaces, its rows by '/'.
template <class T>
QString ValueText(const T& value) {
    if constexpr (std::is_array_v<T>) {
        QStringList parts;
        for (const auto& element : value)
            parts << ValueText(element);
        return parts.join(std::rank_v<T> > 1 ? u'/' : u' ');
    } else if constexpr (std::is_pointer_v<T>) {
        return PointerText(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else {
        QStringList parts; // a std::array
        for (const auto& element : value)
            parts << ValueText(element);
        return parts.join(u' ');
    }
}

// An item of a variable: its value compared after each test, and the value it had at start (when
// the table is made, before the first test) copied back before each test.
template <class T>
ProgramStateItem TrackedValue(const char* name, T& variable) {
    if constexpr (std::is_array_v<T>) {
        static_assert(std::is_trivially_copyable_v<T>);
        auto start = std::make_shared<std::array<unsigned char, sizeof(T)>>();
        std::memcpy(start->data(), &variable, sizeof(T));
        return {name, [&variable] { return ValueText(variable); },
                [&variable, start] { std::memcpy(&variable, start->data(), sizeof(T)); }};
    } else {
        auto start = std::make_shared<T>(variable);
        return {name, [&variable] { return ValueText(variable); }, [&variable, start] { variable = *start; }};
    }
}

// A host slot's installed pointer, put back to the one installed at start.
template <class Slot>
ProgramStateItem HostSlotValue(const char* name) {
    auto* const start = Slot::Installed();
    return {name, [] { return PointerText(Slot::Installed()); }, [start] { Slot::Install(start); }};
}

void AddPlatformState(ProgramStateTable& table);
void AddDatabaseState(ProgramStateTable& table);
void AddMemoryImageState(ProgramStateTable& table);
void AddCommunicationState(ProgramStateTable& table);
void AddApplicationState(ProgramStateTable& table);
void AddEngineState(ProgramStateTable& table);
void AddViewsState(ProgramStateTable& table);
void AddSetupState(ProgramStateTable& table);

// Installs the message-box service a test program starts with (any box fails the test unless the
// test scripts it) and takes the state of the table as the program starts. Before each test it puts
// back what it can; after each test it fails the test that left any item otherwise: the next test
// in the same process would run against what it left (ctest runs one test a process and would
// never show it).
void InstallTestServices(ProgramStateTable table);
