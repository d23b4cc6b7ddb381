// The older controller layout, read only to carry an old installation's rows over.

#pragma once

#include "database/Recordset.h"

// The older controller layout (Tarviks.mdb), read only to carry its rows into Tarviks2.mdb.
class CSetTarviks : public CRecordset {
public:
    CSetTarviks() = default;

    // The row's key. The controller's place on the line is held separately, in m_NetAddress and
    // m_NodeAddress.
    qint32 m_TarvikID = 0;
    QString m_TarvikName;
    qint16 m_DoorScheduleA = 0;
    qint16 m_DoorScheduleB = 0;
    qint16 m_DoorScheduleC = 0;
    qint16 m_DoorScheduleD = 0;
    quint8 m_LastEventLog = 0;
    quint8 m_LastMonitored = 0;
    quint8 m_NodeAddress = 0;
    // A 32-bit number, not to be mixed up with m_NodeAddress, which is a single byte.
    qint32 m_NodeID = 0;
    QString m_RelayAName;
    QString m_RelayBName;
    QString m_RelayCName;
    QString m_RelayDName;
    QString m_FileName;
    bool m_OverwriteGlobalButtonSchedule = false;
    bool m_ResetAfterProgram = false;
    bool m_AccessEntry = false;
    quint8 m_NetAddress = 0;
    bool m_EmergA = false;
    bool m_EmergB = false;
    bool m_EmergC = false;
    bool m_EmergD = false;

    // The older and the newer layout both name their table Tarviks, so this file name alone
    // decides which installation data is opened.
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Tarviks.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // No sort order is requested, so code that copies the rows has to go by their key and not
        // by their position.
        return {QStringLiteral("Tarviks"), QStringLiteral("TarvikID"), {}};
    }

protected:
    // These 23 columns all exist in the newer layout under the same names. The newer one adds
    // SubsetA to SubsetD, for which a row read here has no value.
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "TarvikID", m_TarvikID);
        DFX_Text(pFX, "TarvikName", m_TarvikName);
        // The exchange call follows the member's width: Short for qint16, Byte for quint8, Long
        // for qint32. Changing a member's type means changing its call too.
        DFX_Short(pFX, "DoorScheduleA", m_DoorScheduleA);
        DFX_Short(pFX, "DoorScheduleB", m_DoorScheduleB);
        DFX_Short(pFX, "DoorScheduleC", m_DoorScheduleC);
        DFX_Short(pFX, "DoorScheduleD", m_DoorScheduleD);
        DFX_Byte(pFX, "LastEventLog", m_LastEventLog);
        DFX_Byte(pFX, "LastMonitored", m_LastMonitored);
        DFX_Byte(pFX, "NodeAddress", m_NodeAddress);
        DFX_Long(pFX, "NodeID", m_NodeID);
        DFX_Text(pFX, "RelayAName", m_RelayAName);
        DFX_Text(pFX, "RelayBName", m_RelayBName);
        DFX_Text(pFX, "RelayCName", m_RelayCName);
        DFX_Text(pFX, "RelayDName", m_RelayDName);
        DFX_Text(pFX, "FileName", m_FileName);
        DFX_Bool(pFX, "OverwriteGlobalButtonSchedule", m_OverwriteGlobalButtonSchedule);
        DFX_Bool(pFX, "ResetAfterProgram", m_ResetAfterProgram);
        DFX_Bool(pFX, "AccessEntry", m_AccessEntry);
        DFX_Byte(pFX, "NetAddress", m_NetAddress);
        DFX_Bool(pFX, "EmergA", m_EmergA);
        DFX_Bool(pFX, "EmergB", m_EmergB);
        DFX_Bool(pFX, "EmergC", m_EmergC);
        DFX_Bool(pFX, "EmergD", m_EmergD);
    }
};
