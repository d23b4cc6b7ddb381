// "Edit the settings for this network": enables, names and connects one network of the networks
// table. The status form copies the row in, runs the dialog and writes the row back on OK. Beside
// the COM port it shows the serial device the port stands for and lets the operator choose it.

#pragma once

#include <QDialog>
#include <QString>

class CSetTKNetworks;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CDlgEditNetwork : public QDialog {
    Q_OBJECT
public:
    explicit CDlgEditNetwork(QWidget* parent = nullptr);

    // The row's fields into the members and back.
    void LoadRow(const CSetTKNetworks& set);
    void SaveRow(CSetTKNetworks& set) const;

    // Sets the controls up from the members and runs the dialog; QDialog's result code.
    int DoModal();
    void accept() override;

    // The phone field's text for an area code and number: 3 area characters, then 7 number
    // characters filled from the right, '_' marking an empty position.
    static QString PhoneFieldText(const QString& areaCode, const QString& number);

    bool m_bActive = false;
    QString m_strName;
    QString m_strPassword;
    bool m_bDaylightSavings = false;
    signed char m_cHoursOffset = 0;
    int m_nConnectUsing = -1;
    bool m_bCountryAndAreaCode = false;
    qint32 m_lCountryID = 0;
    QString m_strCountryCode;
    QString m_strAreaCode;
    QString m_strPhoneNumber;
    // The device that the chosen COM port stands for (a program setting, shared by every network
    // on that port); stored by OK when it was changed.
    QString m_strPortDevice;

private:
    void OnInitDialog();
    void FillCountryList();
    void TakeControls();
    void OnEnableClicked();
    void OnConnectUsingChanged();
    void ApplyEnableRules();
    void ApplyConnectUsingRule();
    void ShowPortDevice();
    int SelectedPort() const;

    bool m_bMayConfigure = false;
    QCheckBox* m_chkActive;
    QLineEdit* m_editName;
    QLineEdit* m_editPassword;
    QCheckBox* m_chkDaylightSavings;
    QSpinBox* m_spinHoursOffset;
    QComboBox* m_cbConnectUsing;
    QComboBox* m_cbPortDevice;
    QCheckBox* m_chkCountryAndAreaCode;
    QComboBox* m_cbCountry;
    QLineEdit* m_editPhone;
};
