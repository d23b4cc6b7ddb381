// The installation's card blocks and their cards, one row per card number.

#pragma once

#include "database/Recordset.h"

// Card blocks (Cards.mdb): one row is at most 474 numbers, one block page of an image.
class CSetCardBlocks : public CRecordset {
public:
    CSetCardBlocks() = default;

    qint32 m_BlockBegin = 0;
    qint32 m_BlockEnd = 0;
    qint32 m_BlockID = 0;
    QString m_BlockName;
    bool m_Deleted = false;
    quint8 m_ValidationGroup = 0;

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Cards.mdb"); }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("CardBlocks"), QStringLiteral("BlockID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "BlockBegin", m_BlockBegin);
        DFX_Long(pFX, "BlockEnd", m_BlockEnd);
        DFX_Long(pFX, "BlockID", m_BlockID);
        DFX_Text(pFX, "BlockName", m_BlockName);
        DFX_Bool(pFX, "Deleted", m_Deleted);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
    }
};

// One row per card number of every card block (Cards.mdb).
class CSetCards : public CRecordset {
public:
    CSetCards() = default;

    qint32 m_CardID = 0;
    bool m_Dirty = false;
    qint32 m_IDNumber = 0;
    bool m_Suspended = false;
    qint32 m_UserID = 0;
    bool m_Lost = false;

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Cards.mdb"); }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("Cards"), QStringLiteral("CardID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "CardID", m_CardID);
        DFX_Bool(pFX, "Dirty", m_Dirty);
        DFX_Long(pFX, "IDNumber", m_IDNumber);
        DFX_Bool(pFX, "Suspended", m_Suspended);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Bool(pFX, "Lost", m_Lost);
    }
};
