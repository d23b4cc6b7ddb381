// The older cardholder layout, read only to carry an old installation's rows over.

#pragma once

#include "database/Recordset.h"

// The older cardholder layout (Users.mdb), read only to carry its rows into Users2.mdb.
class CSetUsers : public CRecordset {
public:
    CSetUsers() = default;

    qint32 m_UserID = 0;
    qint32 m_UserGroupeID = 0;
    QString m_FirstName;
    QString m_LastName;
    QString m_MiddleName;
    QString m_Street;
    QString m_City;
    QString m_State;
    QString m_HomePhone;
    QString m_WorkPhone;
    quint8 m_LastEventLog = 0;
    // Starts at ZeroDateTime() because a default-constructed QDateTime would be invalid, not a
    // date.
    QDateTime m_ExpirationDate = ZeroDateTime();
    // One byte holds the cardholder's single group here. The newer layout has ValGrp1 to ValGrp4
    // in its place, so this value cannot be carried over by matching column names.
    quint8 m_ValidationGroup = 0;
    // The spelling is that of the column and is shared with the newer layout.
    bool m_NeverExpiers = false;
    bool m_Active = false;
    bool m_GotCards = false;
    bool m_GotEntryCodes = false;
    bool m_GotPhoneEntryNumbers = false;
    bool m_GotTransmitters = false;
    QString m_Zip;
    QString m_CustomType1;
    QString m_CustomType2;
    bool m_Deleted = false;
    QString m_CustomType3;
    QString m_CustomType4;

    // The same file also holds the older cardholder sets, which CSetUserGroups reads from the
    // table UserGroups.
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Users.mdb"); }
    CTableSource GetDefaultSQL() const override {
        // No sort order is requested, so rows are to be identified by UserID and not by position.
        return {QStringLiteral("Users"), QStringLiteral("UserID"), {}};
    }

protected:
    // Apart from ValidationGroup, the columns bound here appear in the newer layout under the same
    // names and types, though in another order. Matching therefore has to go by name.
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Long(pFX, "UserGroupeID", m_UserGroupeID);
        DFX_Text(pFX, "FirstName", m_FirstName);
        DFX_Text(pFX, "LastName", m_LastName);
        DFX_Text(pFX, "MiddleName", m_MiddleName);
        DFX_Text(pFX, "Street", m_Street);
        DFX_Text(pFX, "City", m_City);
        DFX_Text(pFX, "State", m_State);
        DFX_Text(pFX, "HomePhone", m_HomePhone);
        DFX_Text(pFX, "WorkPhone", m_WorkPhone);
        DFX_Byte(pFX, "LastEventLog", m_LastEventLog);
        DFX_DateTime(pFX, "ExpirationDate", m_ExpirationDate);
        DFX_Byte(pFX, "ValidationGroup", m_ValidationGroup);
        DFX_Bool(pFX, "NeverExpiers", m_NeverExpiers);
        DFX_Bool(pFX, "Active", m_Active);
        DFX_Bool(pFX, "GotCards", m_GotCards);
        DFX_Bool(pFX, "GotEntryCodes", m_GotEntryCodes);
        DFX_Bool(pFX, "GotPhoneEntryNumbers", m_GotPhoneEntryNumbers);
        DFX_Bool(pFX, "GotTransmitters", m_GotTransmitters);
        DFX_Text(pFX, "Zip", m_Zip);
        DFX_Text(pFX, "CustomType1", m_CustomType1);
        DFX_Text(pFX, "CustomType2", m_CustomType2);
        DFX_Bool(pFX, "Deleted", m_Deleted);
        DFX_Text(pFX, "CustomType3", m_CustomType3);
        DFX_Text(pFX, "CustomType4", m_CustomType4);
    }
};
