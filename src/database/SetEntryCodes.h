// The entry codes that cardholders key in at a door.

#pragma once

#include "database/Recordset.h"

// Entry codes (EntryCodes.mdb); a removed code is only marked deleted.
class CSetEntryCodes : public CRecordset {
public:
    CSetEntryCodes() = default;

    qint32 m_EntryCodeID = 0;
    QString m_Code;
    bool m_Suspended = false;
    qint32 m_UserID = 0;
    // Rows marked here still come back from an unfiltered recordset, since GetDefaultSQL names no
    // condition on this column.
    bool m_Deleted = false;
    double m_dCode = 0;
    quint8 m_ValidationGroup = 0;

    // A sort takes effect only at Open and Requery, so a new order needs a requery before the rows
    // follow it.
    void SetSortAndRequery(const CSortSpec& sort);

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/EntryCodes.mdb"); }
    // The empty sort means key order, so rows come by EntryCodeID unless m_strSort is set.
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("EntryCodes"), QStringLiteral("EntryCodeID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "EntryCodeID", m_EntryCodeID);
        DFX_Text(pFX, "Code", m_Code);
        DFX_Bool(pFX, "Suspended", m_Suspended);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Bool(pFX, "Deleted", m_Deleted);
        DFX_Double(pFX, "dCode", m_dCode);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
    }
};
