// The installation's controllers, one row per node: relay names, door schedules, image file.

#pragma once

#include "database/Recordset.h"

// One row per controller (Tarviks2.mdb, table Tarviks).
class CSetTarviks2 : public CRecordset {
public:
    CSetTarviks2() = default;

    qint32 m_TarvikID = 0;
    qint32 m_NodeID = 0;
    QString m_TarvikName;
    QString m_RelayAName;
    QString m_RelayBName;
    QString m_RelayCName;
    QString m_RelayDName;
    bool m_EmergA = false;
    bool m_EmergB = false;
    bool m_EmergC = false;
    bool m_EmergD = false;
    quint8 m_NodeAddress = 0;
    quint8 m_NetAddress = 0;
    quint8 m_LastMonitored = 0;
    quint8 m_LastEventLog = 0;
    qint16 m_DoorScheduleA = 0;
    qint16 m_DoorScheduleB = 0;
    qint16 m_DoorScheduleC = 0;
    qint16 m_DoorScheduleD = 0;
    bool m_OverwriteGlobalButtonSchedule = false;
    bool m_ResetAfterProgram = false;
    bool m_AccessEntry = false;
    QString m_FileName;
    bool m_SubsetA = false;
    bool m_SubsetB = false;
    bool m_SubsetC = false;
    bool m_SubsetD = false;

    bool IsInDoorSchedule(int nChannel, int nSchedule) const;
    QString GetRelayLabel(int nChannel, bool bPrefix) const;
    bool FindTarvikID(long nID);
    QString GetNodeLabel() const;
    bool FindTarvik(quint8 net, quint8 node);
    // The image file name of the current row; empty unless it is a plain name inside its folder.
    QString GetFileName() const;

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Tarviks2.mdb"); }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("Tarviks"), QStringLiteral("TarvikID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};
