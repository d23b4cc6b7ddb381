// The installation's transmitter blocks and their transmitters, one row per transmitter number.

#pragma once

#include "database/Recordset.h"

// Transmitter blocks (Transmitters.mdb): at most 474 numbers per row.
class CSetTransmitterBlocks : public CRecordset {
public:
    CSetTransmitterBlocks() = default;

    qint32 m_BlockID = 0;
    QString m_BlockName;
    qint32 m_BlockBegin = 0;
    qint32 m_BlockEnd = 0;
    bool m_Deleted = false;
    // Stored as a column, so the mark outlives the program run that set it.
    bool m_Dirty = false;
    quint8 m_ValidationGroup = 0;

    // Blocks and transmitters share one file and differ in the table they read, so replacing or
    // moving Transmitters.mdb affects both record sets.
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Transmitters.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // No sort order is given, so blocks need not arrive in the order of BlockBegin.
        return {QStringLiteral("TransmitterBlocks"), QStringLiteral("BlockID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "BlockID", m_BlockID);
        DFX_Text(pFX, "BlockName", m_BlockName);
        DFX_Long(pFX, "BlockBegin", m_BlockBegin);
        DFX_Long(pFX, "BlockEnd", m_BlockEnd);
        DFX_Bool(pFX, "Deleted", m_Deleted);
        DFX_Bool(pFX, "Dirty", m_Dirty);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
    }
};

// One row per transmitter number of every transmitter block (Transmitters.mdb).
class CSetTransmitters : public CRecordset {
public:
    CSetTransmitters() = default;

    // The row's key, which is separate from the transmitter's own number in m_IDNumber.
    qint32 m_TransmitterID = 0;
    // Has the type of the UserID key in the cardholder table, which is what lets a transmitter
    // name its holder.
    qint32 m_UserID = 0;
    bool m_Suspended = false;
    qint32 m_IDNumber = 0;
    bool m_Dirty = false;
    bool m_Lost = false;

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Transmitters.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // Rows come unsorted; a walk through a range of numbers must compare m_IDNumber and not
        // rely on neighbouring rows.
        return {QStringLiteral("Transmitters"), QStringLiteral("TransmitterID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "TransmitterID", m_TransmitterID);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Bool(pFX, "Suspended", m_Suspended);
        DFX_Long(pFX, "IDNumber", m_IDNumber);
        DFX_Bool(pFX, "Dirty", m_Dirty);
        DFX_Bool(pFX, "Lost", m_Lost);
    }
};
