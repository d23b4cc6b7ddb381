// The settings of one controller, on tab pages in the right pane: its names and general options,
// relays, serial port, access-out output, passwords, remote devices, obstacle transmitters and its
// memory use. The values live in the controller's image (the document's node image) and in its
// controller row. Apply writes them; closing after an Apply writes again, asking about each change.

#pragma once

#include "platform/WindowMessage.h"

#include <QWidget>

class QPushButton;
class QTabWidget;
class CTabNames;
class CTabRelays;
class CTabRS232;
class CTabAccessOut;
class CTabPasswords;
class CTabRemoteDevices;
class CTabObstacleTransmitters;
class CTabNodeAdvanced;

class CSingleTKSettingForm : public QWidget, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CSingleTKSettingForm(QWidget* parent = nullptr);
    ~CSingleTKSettingForm() override;

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    // Makes the controller of the row id current and builds the pages; 0 when it cannot be loaded.
    LRESULT OnLoadNode(WPARAM tarvikID);
    void EnableApply(bool enable);
    // Every page's save routine, in tab order.
    void SaveTabs();
    // The pages' values into the node image and the controller row.
    void StoreToImage();
    void OnApply();
    void OnCancel();

    long m_nTarvikID = 0;
    bool m_bApplied = false;
    CTabNames* m_pTabNames = nullptr;
    CTabRelays* m_pTabRelays = nullptr;
    CTabRS232* m_pTabRS232 = nullptr;
    CTabAccessOut* m_pTabAccessOut = nullptr;
    CTabPasswords* m_pTabPasswords = nullptr;
    CTabRemoteDevices* m_pTabRemoteDevices = nullptr;
    CTabObstacleTransmitters* m_pTabObstacleTransmitters = nullptr;
    CTabNodeAdvanced* m_pTabNodeAdvanced = nullptr;

protected:
    // The frame closes a replaced pane before Program rebuilds and before the installation closes,
    // and deletes it later: the closing save and its questions belong here.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateTabs();
    void DeleteTabs();
    bool HasPages() const { return m_pTabNames != nullptr; }
    // Writes the changed header into the image file; ask puts a question to each changed setting.
    void SaveHeader(bool ask);

    QTabWidget* m_tabs;
    QPushButton* m_buttonApply;
    QPushButton* m_buttonCancel;
    bool m_bClosed = false;
};
