// Cardholder sets, in the current cardholder file and in the older one an installation may carry.

#pragma once

#include "database/Recordset.h"

// Cardholder sets: the same layout in the current and in the older cardholder file.
class CSetUserGroupsLayout : public CRecordset {
public:
    qint32 m_UserGroupeID = 0;
    QString m_UserGroupeName;
    QString m_Description;

    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("UserGroups"), QStringLiteral("UserGroupeID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "UserGroupeID", m_UserGroupeID);
        DFX_Text(pFX, "UserGroupeName", m_UserGroupeName);
        DFX_Text(pFX, "Description", m_Description);
    }
};

class CSetUserGroups2 : public CSetUserGroupsLayout {
public:
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Users2.mdb"); }
};

class CSetUserGroups : public CSetUserGroupsLayout {
public:
    QString GetDefaultDBName() const override { return m_strFolder + QStringLiteral("/Users.mdb"); }
};
