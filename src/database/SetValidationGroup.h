// The names of validation groups 0 to 15, and the lists the forms fill with them.

#pragma once

#include "database/Recordset.h"

#include <QStringList>

// A combo box as the list fillers see it; the views hand in their own.
class CComboTarget {
public:
    virtual ~CComboTarget() = default;
    virtual void AddString(const QString& text) = 0;
    virtual void SetCurSel(int index) = 0;
};

// Collects the texts of a list, for callers that want them without a combo box.
class CStringListTarget : public CComboTarget {
public:
    void AddString(const QString& text) override { m_texts << text; }
    void SetCurSel(int index) override { m_nCurSel = index; }
    QStringList m_texts;
    int m_nCurSel = -1;
};

// Adapts any Qt combo box (addItem, setCurrentIndex) without this folder including a widget header.
template <class ComboBox>
class CComboBoxTarget : public CComboTarget {
public:
    explicit CComboBoxTarget(ComboBox* box) : m_box(box) {}
    void AddString(const QString& text) override { m_box->addItem(text); }
    void SetCurSel(int index) override { m_box->setCurrentIndex(index); }

private:
    ComboBox* m_box;
};

// Validation groups (ValidationGroups.mdb): the names of groups 0 to 15.
class CSetValidationGroup : public CRecordset {
public:
    CSetValidationGroup() = default;

    qint32 m_ValidationGroupID = 0;
    quint8 m_ValidationGroupNumber = 0;
    QString m_Name;

    void FillGroupCombo(CComboTarget& combo);
    void FillGroupComboNotAssigned(CComboTarget& combo);
    template <class ComboBox>
    void FillGroupCombo(ComboBox* box) {
        CComboBoxTarget<ComboBox> target(box);
        FillGroupCombo(target);
    }
    template <class ComboBox>
    void FillGroupComboNotAssigned(ComboBox* box) {
        CComboBoxTarget<ComboBox> target(box);
        FillGroupComboNotAssigned(target);
    }
    QString GetGroupName(quint8 group);
    bool GetNextName(QString& name, bool bFromFirst);

    QString GetDefaultDBName() const override {
        return m_strFolder + QStringLiteral("/ValidationGroups.mdb");
    }
    CTableSource GetDefaultSQL() const override {
        return {QStringLiteral("ValidationGroups"), QStringLiteral("ValidationGroupID"), {}};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "ValidationGroupID", m_ValidationGroupID);
        DFX_Byte(pFX, "ValidationGroupNumber", m_ValidationGroupNumber);
        DFX_Text(pFX, "Name", m_Name);
    }

private:
    void Fill(CComboTarget& combo, bool bNotAssigned);
};
