// Three small pages of the single-controller form: the device on the controller's serial port with
// its modem strings ("RS-232"), the access-out output ("Access Out") and the controller's passwords
// ("Passwords"). Each reads the node image when it is built and copies its controls into its members
// on save; the form writes the members into the image (CSingleTKSettingForm::StoreToImage).

#pragma once

#include <QString>
#include <QWidget>
#include <array>

class CCVDoc;
class CIntEdit;
class CSingleTKSettingForm;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CTabRS232 : public QWidget {
    Q_OBJECT
public:
    enum : int { DEVICE_MODEM = 2 };
    explicit CTabRS232(CCVDoc* doc, QWidget* parent = nullptr);
    void Save();

    int m_nDevice = -1;
    // Init string 1, init string 2, termination string.
    std::array<QString, 3> m_astrModemString;

private:
    void OnDeviceChanged();

    CCVDoc* m_pDoc;
    QComboBox* m_comboDevice;
    std::array<QLineEdit*, 3> m_editString{};
};

class CTabAccessOut : public QWidget {
    Q_OBJECT
public:
    CTabAccessOut(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent = nullptr);
    void Save();

    int m_nFormat = -1;
    int m_nMode = -1;
    int m_nFacilityCode = 0;
    int m_bButtonOffset = 0;

private:
    CCVDoc* m_pDoc;
    QComboBox* m_comboFormat;
    QComboBox* m_comboMode;
    CIntEdit* m_editFacility;
    QRadioButton* m_radioEnabled;
    QRadioButton* m_radioDisabled;
};

class CTabPasswords : public QWidget {
    Q_OBJECT
public:
    explicit CTabPasswords(CCVDoc* doc, QWidget* parent = nullptr);
    void Save();

    // Kept in the clear because the controller needs them so: never logged or shown.
    QString m_strRemoteAccess;
    QString m_strProgramming;

private:
    CCVDoc* m_pDoc;
    QLineEdit* m_editRemoteAccess;
    QLineEdit* m_editProgramming;
};
