// The installation's cardholders: names, addresses, expiry, validation groups and media held.

#pragma once

#include "database/Recordset.h"

// One row per cardholder (Users2.mdb, table Users).
class CSetUsers2 : public CRecordset {
public:
    CSetUsers2() = default;

    qint32 m_UserID = 0;
    // Has the type of the key of the UserGroups table, which lies in the same file and is read by
    // CSetUserGroups2.
    qint32 m_UserGroupeID = 0;
    QString m_FirstName;
    QString m_LastName;
    QString m_MiddleName;
    QString m_Street;
    QString m_City;
    QString m_Zip;
    QString m_State;
    QString m_HomePhone;
    QString m_WorkPhone;
    quint8 m_LastEventLog = 0;
    // Starts at ZeroDateTime() because a default-constructed QDateTime would be invalid, not a
    // date.
    QDateTime m_ExpirationDate = ZeroDateTime();
    bool m_NeverExpiers = false;
    // The first group is a byte like the older layout's ValidationGroup, while the other three are
    // 32-bit. Code that treats the four alike has to allow for the narrower first one.
    quint8 m_ValGrp1 = 0;
    qint32 m_ValGrp2 = 0;
    qint32 m_ValGrp3 = 0;
    qint32 m_ValGrp4 = 0;
    bool m_Active = false;
    // The mark is a column of the row, so a reader of the table can meet cardholders that are
    // marked deleted and has to test for it.
    bool m_Deleted = false;
    bool m_GotTransmitters = false;
    bool m_GotCards = false;
    bool m_GotEntryCodes = false;
    bool m_GotPhoneEntryNumbers = false;
    QString m_CustomType1;
    QString m_CustomType2;
    QString m_CustomType3;
    QString m_CustomType4;

    QString GetFullName() const;
    bool FindUser(long nID);
    QString GetStatusText() const;
    QString GetHomePhoneDigits() const;

    // Users2.mdb is shared with CSetUserGroups2; cardholders and their sets are two tables of one
    // file.
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Users2.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // Rows come unsorted; a list shown by name needs a sort of its own.
        return {QStringLiteral("Users"), QStringLiteral("UserID"), {}};
    }

protected:
    // Column names must match the table exactly, including the spelling NeverExpiers.
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Long(pFX, "UserGroupeID", m_UserGroupeID);
        DFX_Text(pFX, "FirstName", m_FirstName);
        DFX_Text(pFX, "LastName", m_LastName);
        DFX_Text(pFX, "MiddleName", m_MiddleName);
        DFX_Text(pFX, "Street", m_Street);
        DFX_Text(pFX, "City", m_City);
        DFX_Text(pFX, "Zip", m_Zip);
        DFX_Text(pFX, "State", m_State);
        DFX_Text(pFX, "HomePhone", m_HomePhone);
        DFX_Text(pFX, "WorkPhone", m_WorkPhone);
        DFX_Byte(pFX, "LastEventLog", m_LastEventLog);
        DFX_DateTime(pFX, "ExpirationDate", m_ExpirationDate);
        DFX_Bool(pFX, "NeverExpiers", m_NeverExpiers);
        // ValGrp1 goes through the byte exchange and its three neighbours through the 32-bit one,
        // following the members' types.
        DFX_Byte(pFX, "ValGrp1", m_ValGrp1);
        DFX_Long(pFX, "ValGrp2", m_ValGrp2);
        DFX_Long(pFX, "ValGrp3", m_ValGrp3);
        DFX_Long(pFX, "ValGrp4", m_ValGrp4);
        DFX_Bool(pFX, "Active", m_Active);
        DFX_Bool(pFX, "Deleted", m_Deleted);
        DFX_Bool(pFX, "GotTransmitters", m_GotTransmitters);
        DFX_Bool(pFX, "GotCards", m_GotCards);
        DFX_Bool(pFX, "GotEntryCodes", m_GotEntryCodes);
        DFX_Bool(pFX, "GotPhoneEntryNumbers", m_GotPhoneEntryNumbers);
        DFX_Text(pFX, "CustomType1", m_CustomType1);
        DFX_Text(pFX, "CustomType2", m_CustomType2);
        DFX_Text(pFX, "CustomType3", m_CustomType3);
        DFX_Text(pFX, "CustomType4", m_CustomType4);
    }
};
