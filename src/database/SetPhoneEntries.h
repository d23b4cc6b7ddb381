// The older telephone-directory layout, read only to carry an old installation's rows over.

#pragma once

#include "database/Recordset.h"

// The older directory layout (EntryNumbers.mdb), read only to carry its rows into EntryNumbers2.mdb.
class CSetPhoneEntries : public CRecordset {
public:
    CSetPhoneEntries() = default;

    // The starting values give a new object defined contents before a row is read into it.
    qint32 m_DirectoryCode = 0;
    qint32 m_EntryNumberID = 0;
    bool m_ExtendedTalkTime = false;
    QString m_PhoneNumber;
    // The spelling follows the column TenentName, and the newer directory layout uses the same
    // one, so both have to change together or not at all.
    QString m_TenentName;
    qint32 m_UserID = 0;
    qint32 m_EEAddress = 0;
    qint32 m_BackLink = 0;
    qint32 m_ForwardLink = 0;
    QString m_UserDirectoryCode;
    quint8 m_ValidationGroup = 0;

    // The file name brings its own leading slash, so a folder "data" gives
    // "data/EntryNumbers.mdb".
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/EntryNumbers.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // The empty third value asks for no sort order, so a reader must not count on rows
        // arriving by EntryNumberID. The newer file names its table EntryNumbers too; the file
        // tells the two apart.
        return {QStringLiteral("EntryNumbers"), QStringLiteral("EntryNumberID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "DirectoryCode", m_DirectoryCode);
        DFX_Long(pFX, "EntryNumberID", m_EntryNumberID);
        DFX_Bool(pFX, "ExtendedTalkTime", m_ExtendedTalkTime);
        DFX_Text(pFX, "PhoneNumber", m_PhoneNumber);
        DFX_Text(pFX, "TenentName", m_TenentName);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Long(pFX, "EEAddress", m_EEAddress);
        DFX_Long(pFX, "BackLink", m_BackLink);
        DFX_Long(pFX, "ForwardLink", m_ForwardLink);
        DFX_Text(pFX, "UserDirectoryCode", m_UserDirectoryCode);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
    }
};
