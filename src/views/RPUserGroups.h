// The right-hand form of one cardholder set: its name and notes. The shown set is saved when another
// set is selected and when the form is closed; there is no Apply.

#pragma once

#include "platform/WindowMessage.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class CRPUserGroups : public QWidget, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CRPUserGroups(QWidget* parent = nullptr);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    int ShownSet() const { return m_nUserGroupeID; }

    static constexpr int kNameLimit = 50;
    static constexpr int kNotesLimit = 255;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSelectSet(int userGroupeID);
    // Stores the controls into the shown set's row when they differ from it.
    void SaveShownSet();
    void UpdateData(bool saveAndValidate);
    void OnNameEdited();

    QLineEdit* m_editName = nullptr;
    QPlainTextEdit* m_editNotes = nullptr;
    QString m_strDescription;
    QString m_strName;
    int m_nUserGroupeID = 0;
};
