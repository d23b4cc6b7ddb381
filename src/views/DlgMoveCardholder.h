// The modal dialog that moves one cardholder into another set; the cardholder tree opens it when the
// operator starts to drag a cardholder.

#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

class CDlgMoveCardholder : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMoveCardholder(QWidget* parent = nullptr);

    // Filled by the caller before the dialog is shown.
    int m_nUserID = 0;
    QString m_strCardholderName;

    QComboBox* SetList() const { return m_cboSets; }
    // Writes the chosen set into the cardholder's row; ends with OK also when nothing was found.
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QLabel* m_wndName = nullptr;
    QComboBox* m_cboSets = nullptr;
    bool m_bInitialised = false;
};
