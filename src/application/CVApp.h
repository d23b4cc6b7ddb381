#pragma once

#include "application/Operator.h"
#include "application/ProgramSetting.h"

#include <QString>

class CSettingsStore;

// The application object: the program folder, the program settings and the logged-in operator.
class CCVApp {
public:
    // The folder the program runs in (its current folder).
    QString m_strProgramFolder;
    CProgramSetting m_acbProgramSetting;
    COperator m_operator;

    COperator& GetOperator() { return m_operator; }
    int GetBackupWarning() const { return m_acbProgramSetting.m_bBackupWarning; }
    void SetBackupWarning(int value) { m_acbProgramSetting.m_bBackupWarning = value; }

    // Fills the settings record and the network and node state tables from the user's store.
    void LoadProgramSettings();
    void LoadProgramSettings(CSettingsStore& store);
    // Writes them back; false when the store could not be written.
    bool SaveProgramSettings();
    bool SaveProgramSettings(CSettingsStore& store);
};

extern CCVApp theApp;
