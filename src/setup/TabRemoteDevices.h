// The "Remote Device" page of the single-controller form: the devices DV1 to DV7 on the controller's
// bus, each with its kind, the relay channel it controls, its direction, four options and a name. The
// controls are read from and written to the remote-device records of the node image directly.

#pragma once

#include <QWidget>
#include <array>

class CCVDoc;
class CToolTipHelper;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CTabRemoteDevices : public QWidget {
    Q_OBJECT
public:
    static constexpr int DEVICES = 7;
    explicit CTabRemoteDevices(CCVDoc* doc, QWidget* parent = nullptr);

    // The form's save routine: the seven records from the controls.
    void Save();
    CToolTipHelper* ToolTips() const { return m_pToolTips; }

private:
    struct Row {
        QComboBox* device;
        QComboBox* channel;
        QComboBox* direction;
        std::array<QCheckBox*, 4> options;
        QLineEdit* name;
    };

    CCVDoc* m_pDoc;
    CToolTipHelper* m_pToolTips;
    std::array<Row, DEVICES> m_rows{};
};
