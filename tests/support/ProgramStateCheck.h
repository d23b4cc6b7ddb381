// The table of program-wide state each layer adds to, which each test program checks after each
// test, so a test that leaves state behind fails by name.
#pragma once

// The program-wide state a test could leave changed, layer by layer: each test program checks what
// its layer and the layers below it hold (a pointer, a host, the timer scale, a registry).

#include <QString>
#include <functional>
#include <vector>

struct ProgramStateItem {
    const char* name;
    std::function<QString()> take;
};
using ProgramStateTable = std::vector<ProgramStateItem>;

QString PointerText(const void* pointer);

void AddPlatformState(ProgramStateTable& table);
void AddDatabaseState(ProgramStateTable& table);
void AddMemoryImageState(ProgramStateTable& table);
void AddCommunicationState(ProgramStateTable& table);
void AddApplicationState(ProgramStateTable& table);
void AddEngineState(ProgramStateTable& table);
void AddViewsState(ProgramStateTable& table);

// Installs the message-box service a test program starts with (any box fails the test unless the
// test scripts it), takes the state of the table as the program starts, and fails each test that
// leaves it otherwise: the next test in the same process would run against what it left (ctest
// runs one test a process and would never show it).
void InstallTestServices(ProgramStateTable table);
