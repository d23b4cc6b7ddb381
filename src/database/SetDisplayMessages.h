// The telephone-entry display lines of the installation, which its controllers show.

#pragma once

#include "database/Recordset.h"

// The 40 telephone-entry display lines (DisplayMessages.mdb); MessagesID is the line number + 1.
class CSetDisplayMessages : public CRecordset {
public:
    CSetDisplayMessages() = default;

    qint32 m_MessagesID = 0;
    QString m_Message;

    bool GetDisplayMessage(QString& text, int nIndex);
    bool SetDisplayMessage(const QString& text, int nIndex);

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/DisplayMessages.mdb"); }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("DisplayMessages"), QStringLiteral("MessagesID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "MessagesID", m_MessagesID);
        DFX_Text(pFX, "Message", m_Message);
    }
};
