// The "Names" page of the single-controller form: the names of the controller and its channels and
// its general options (anti-passback, radio direction, keypad strikes, door ajar time, the retained
// event log, Priority Access, and the directory subsets of a telephone-entry controller). The form
// writes the values into the image and the row (CSingleTKSettingForm::StoreToImage).

#pragma once

#include <QString>
#include <QWidget>
#include <array>

class CCVDoc;
class CIntEdit;
class CSingleTKSettingForm;
class CUpDown;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CTabNames : public QWidget {
    Q_OBJECT
public:
    CTabNames(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent = nullptr);

    // The form's save routine: the controls into the members, and the subsets into the row.
    void Save();
    void UpdateData();

    // Pages of 84 events that each retained-log index asks for; "Max" (5) asks for what is free.
    static int RequestedLogPages(int index, int freePages, int usedPages);

    QString m_strInstallationName;
    QString m_strControllerName;
    QString m_strNetworkName;
    std::array<QString, 4> m_astrChannelName;
    std::array<bool, 4> m_abPriorityAccess{};
    int m_nAntiPassBackTime = -1;
    int m_nRadioDirection = -1;
    int m_nNetworkAddress = -1;
    bool m_bAccessEntry = false;
    int m_nKeypadStrikes = -1;
    int m_nDoorAjarTime = 0;
    int m_nEventLogSize = -1;
    std::array<bool, 4> m_abSubset{};
    bool m_bSubsetAsked = false;

private:
    void OnInitDialog();
    void ShowMembers();
    void OnDoorAjarChanged();
    void OnEventLogChanged();
    void OnSubsetClicked(int subset);

    CCVDoc* m_pDoc;
    CSingleTKSettingForm* m_pForm;
    QLineEdit* m_editInstallation;
    QLineEdit* m_editController;
    QLineEdit* m_editNetwork;
    std::array<QLineEdit*, 4> m_editChannel{};
    std::array<QCheckBox*, 4> m_checkPriority{};
    QComboBox* m_comboAntiPassBack;
    QComboBox* m_comboRadio;
    QComboBox* m_comboNetworkAddress;
    QCheckBox* m_checkAccessEntry;
    QComboBox* m_comboKeypadStrikes;
    CIntEdit* m_editDoorAjar;
    CUpDown* m_spinDoorAjar;
    QComboBox* m_comboEventLog;
    std::array<QCheckBox*, 4> m_checkSubset{};
    // Set while the members are shown, so the controls' signals change nothing.
    bool m_bShowing = false;
};
