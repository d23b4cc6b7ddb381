// "Change Media Status", shared by the card, transmitter and entry code views.

#pragma once

#include <QDialog>

class QCheckBox;

// "Change Media Status": the media views change one card's, transmitter's or entry code's status
// with it. The caller sets the members, runs it and on OK writes them into the medium's row; the
// dialog itself touches no table. It can take a medium from its cardholder, never give it one.
class CDlgChangeMediaStatus : public QDialog {
    Q_OBJECT
public:
    explicit CDlgChangeMediaStatus(QWidget* parent = nullptr);

    bool m_bShowLost = true;
    bool m_bLost = false;
    bool m_bSuspended = false;
    qint32 m_nUserID = 0;

    // Fills the boxes from the members and runs the dialog modally.
    int DoModal();
    void OnInitDialog();
    // OK: the boxes into the members.
    void accept() override;

private:
    QCheckBox* m_pAssigned;
    QCheckBox* m_pSuspended;
    QCheckBox* m_pLost;
};
