// The "Obstacle Transmitters" page of the single-controller form: OBTx1 (relay C) and OBTx2 (relay
// D), each a facility code, a transmitter ID and a name, kept in two records of the node image.

#pragma once

#include <QString>
#include <QWidget>
#include <array>

class CCVDoc;
class CIntEdit;
class CSingleTKSettingForm;
class QLineEdit;
class QPushButton;

class CTabObstacleTransmitters : public QWidget {
    Q_OBJECT
public:
    CTabObstacleTransmitters(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent = nullptr);

    // The form's save routine: the controls into the members, then both records.
    void Save();
    void OnRemove(int i);

    // The 32-byte record of a transmitter: not in use (zeros, blank name) when its ID is 0.
    static std::array<uint8_t, 32> MakeRecord(int id, int facility, const QString& name);

    struct Transmitter {
        int facility = 0;
        int id = 0;
        QString name;
    };
    std::array<Transmitter, 2> m_transmitters{};

private:
    void ShowMembers();
    void UpdateData();

    CCVDoc* m_pDoc;
    std::array<CIntEdit*, 2> m_editFacility{};
    std::array<CIntEdit*, 2> m_editID{};
    std::array<QLineEdit*, 2> m_editName{};
    std::array<QPushButton*, 2> m_buttonRemove{};
};
