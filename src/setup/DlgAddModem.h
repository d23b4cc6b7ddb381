// Makes a serial device of this machine one of the program's modems, with its highest rate; the
// Dialing page keeps what it gives in the program settings.

#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// Adds a serial device as a modem of the Dialing page, or changes one: the device (one of the serial
// devices present, or a path typed in) and the modem's highest rate. "Check" asks the chosen device alone
// whether a modem answers there.
class CDlgAddModem : public QDialog {
    Q_OBJECT
public:
    // devices: what the list offers; taken: the modems already configured, which it leaves out.
    CDlgAddModem(const QStringList& devices, const QStringList& taken, QWidget* parent = nullptr);

    // Changing a configured modem: the dialog starts with its device and rate.
    void SetModem(const QString& device, int rate);

    void accept() override;
    void OnCheck();

    // After OK, what was chosen.
    QString m_strDevice;
    int m_nRate = 0;

private:
    QComboBox* m_pDevice;
    QComboBox* m_pRate;
    QPushButton* m_pCheck;
    QLabel* m_pCheckResult;
    QStringList m_taken;
};
