// The installation's telephone directory, and the scratch copy the directory is rebuilt in.

#pragma once

#include "database/Recordset.h"

// The telephone directory (EntryNumbers2.mdb), one row per directory slot.
class CSetPhoneEntries2 : public CRecordset {
public:
    CSetPhoneEntries2() = default;

    qint32 m_EntryNumberID = 0;
    qint32 m_UserID = 0;
    qint32 m_DirectoryCode = 0;
    QString m_UserDirectoryCode;
    quint8 m_ValidationGroup = 0;
    // The four subset flags are what this layout adds to the older one, whose eleven columns all
    // return here. A row carried over from EntryNumbers.mdb has no value for them.
    bool m_SubsetA = false;
    bool m_SubsetB = false;
    bool m_SubsetC = false;
    bool m_SubsetD = false;
    QString m_TenentName;
    QString m_PhoneNumber;
    bool m_ExtendedTalkTime = false;
    qint32 m_EEAddress = 0;
    qint32 m_BackLink = 0;
    qint32 m_ForwardLink = 0;

    int GetEntryCount();
    void SetSortAndRequery(const CSortSpec& sort);

    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/EntryNumbers2.mdb"); }
    // No sort order is given here; a caller that needs one passes it to SetSortAndRequery.
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("EntryNumbers"), QStringLiteral("EntryNumberID"), {}};
    }

protected:
    // CSetTempPhoneEntries inherits this binding, so a column added here must exist in the
    // directory file and in the scratch file alike.
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "EntryNumberID", m_EntryNumberID);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Long(pFX, "DirectoryCode", m_DirectoryCode);
        DFX_Text(pFX, "UserDirectoryCode", m_UserDirectoryCode);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
        DFX_Bool(pFX, "SubsetA", m_SubsetA);
        DFX_Bool(pFX, "SubsetB", m_SubsetB);
        DFX_Bool(pFX, "SubsetC", m_SubsetC);
        DFX_Bool(pFX, "SubsetD", m_SubsetD);
        DFX_Text(pFX, "TenentName", m_TenentName);
        DFX_Text(pFX, "PhoneNumber", m_PhoneNumber);
        DFX_Bool(pFX, "ExtendedTalkTime", m_ExtendedTalkTime);
        DFX_Long(pFX, "EEAddress", m_EEAddress);
        DFX_Long(pFX, "BackLink", m_BackLink);
        DFX_Long(pFX, "ForwardLink", m_ForwardLink);
    }
};

// The scratch copy of the directory (EntryNumbersTemp.mdb), same layout.
class CSetTempPhoneEntries : public CSetPhoneEntries2 {
public:
    // Replacing the file name is the whole difference: table, key and columns are inherited, which
    // lets a row move between the two files member by member.
    QString GetDefaultDBName() const override {
        return m_strFolder + QStringLiteral("/EntryNumbersTemp.mdb");
    }
};
