// The Operators page of the program setup: who may use corvane, and with which rights.

#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class COperatorNameDelegate;

// What each of the six rights allows, shown below the rights list.
extern const char* const g_astrPrivilegeDescriptions[6];

// The "Operators" page of the program setup: the operator accounts, each with its password,
// administrator flag and six rights. A stored password is never shown: the password edits start
// empty and a typed password replaces the stored one. Only an administrator changes anything.
class CTabCVOperators : public QWidget {
    Q_OBJECT
public:
    explicit CTabCVOperators(QWidget* parent = nullptr);
    ~CTabCVOperators() override;

    // The page's part of the sheet's OK and Apply: saves the shown account.
    void OnOK();
    void OnNew();
    void OnDelete();
    bool SaveShownOperator(int index);

    int GetShownIndex() const { return m_nShownIndex; }

private:
    void OnInitDialog();
    void OnOperatorSelectionChanged();
    void OnRightsSelectionChanged();
    void OnAdministratorClicked();
    void OnBeginNameEdit(QListWidgetItem* item);
    void OnEndNameEdit(QListWidgetItem* item, const QString& name);
    void OnCancelNameEdit(QListWidgetItem* item);

    void ShowOperator(int index);
    void ClearFields();
    // The controls into the members and back.
    void TakeControls();
    void ShowMembers();
    void ShowRightsByAdministrator();

    QListWidget* m_listOperators;
    QPushButton* m_buttonNew;
    QPushButton* m_buttonDelete;
    QLineEdit* m_editPassword;
    QLineEdit* m_editConfirm;
    QCheckBox* m_checkAdministrator;
    QLabel* m_labelRights;
    QListWidget* m_listRights;
    QLabel* m_labelDescription;
    COperatorNameDelegate* m_nameDelegate;

    QString m_strPassword;
    QString m_strConfirm;
    QString m_strDescription;
    int m_bAdministrator = 0;
    int m_nShownIndex = -1;
};
