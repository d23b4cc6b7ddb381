// The installation's networks: name, password, connection and time offset of each.

#pragma once

#include "database/Recordset.h"

// One row per network (NetworkNodes.mdb), read in the order of Net.
class CSetTKNetworks : public CRecordset {
public:
    CSetTKNetworks() = default;

    // The row's key, kept apart from m_Net: rows are identified by NodeID but sorted by Net.
    qint32 m_NodeID = 0;
    QString m_NodeName;
    QString m_PhoneNo;
    quint8 m_Net = 0;
    QString m_Password;
    bool m_Active = false;
    QString m_AreaCode;
    qint32 m_CountryID = 0;
    quint8 m_ConnectUsing = 0;
    bool m_CountryAndAreaCode = false;
    QString m_strCountyCode;
    bool m_DaylightSavings = false;
    // Signed, so that an offset can also point below zero.
    qint16 m_HoursOffset = 0;

    QString GetNetName(quint8 net);
    bool FindNodeID(long nID);

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/NetworkNodes.mdb"); }
    // The sort names no direction, unlike the event log, which asks for descending order
    // explicitly.
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("NetworkNodes"), QStringLiteral("NodeID"), SortBy(QStringLiteral("Net"))};
    }

protected:
    // The quoted names are column names and must match the table letter for letter.
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "NodeID", m_NodeID);
        DFX_Text(pFX, "NodeName", m_NodeName);
        DFX_Text(pFX, "PhoneNo", m_PhoneNo);
        DFX_Byte(pFX, "Net", m_Net);
        DFX_Text(pFX, "Password", m_Password);
        DFX_Bool(pFX, "Active", m_Active);
        DFX_Text(pFX, "AreaCode", m_AreaCode);
        DFX_Long(pFX, "CountryID", m_CountryID);
        DFX_Byte(pFX, "ConnectUsing", m_ConnectUsing);
        DFX_Bool(pFX, "CountryAndAreaCode", m_CountryAndAreaCode);
        // Here the column itself carries the "str" prefix; the other columns are the member's name
        // with just the "m_" taken off.
        DFX_Text(pFX, "strCountyCode", m_strCountyCode);
        DFX_Bool(pFX, "DaylightSavings", m_DaylightSavings);
        DFX_Short(pFX, "HoursOffset", m_HoursOffset);
    }
};
