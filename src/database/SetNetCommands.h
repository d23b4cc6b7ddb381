// The rows of the command queue on disk: which queued command file goes to which network and node.

#pragma once

#include "database/Recordset.h"

// The persistent command queue (NetCommands.mdb): one row per queued command file.
class CSetNetCommands : public CRecordset {
public:
    CSetNetCommands() = default;

    qint32 m_NetCommandID = 0;
    QString m_FileName;
    quint8 m_Net = 0;
    quint8 m_Node = 0;

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/NetCommands.mdb"); }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("NetCommands"), QStringLiteral("NetCommandID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "NetCommandID", m_NetCommandID);
        DFX_Text(pFX, "FileName", m_FileName);
        DFX_Byte(pFX, "Net", m_Net);
        DFX_Byte(pFX, "Node", m_Node);
    }
};
