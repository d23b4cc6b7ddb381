// The "Brightfob Transmitters" page of the global settings form: the eight fixed transmitter slots
// of the document's settings image, each a facility code, an ID and a name. Removals and edits stay
// on the page until Save.

#pragma once

#include <QWidget>

#include <array>
#include <vector>

class CCVDoc;
class CIntEdit;
class QLineEdit;
class QPushButton;

class CTabBrightfobTransmitters : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROWS = 8;

    explicit CTabBrightfobTransmitters(CCVDoc* doc, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();
    void OnRemove(int row);

private:
    void OnChangeNumber(CIntEdit* box);
    void UpdateData(bool saveAndValidate);

    CCVDoc* m_pDoc;
    std::array<CIntEdit*, ROWS> m_facilityBoxes{};
    std::array<CIntEdit*, ROWS> m_idBoxes{};
    std::array<QLineEdit*, ROWS> m_nameBoxes{};
    std::array<QPushButton*, ROWS> m_removeButtons{};
    // Exchange order: the eight IDs, then the eight facility codes.
    std::vector<CIntEdit*> m_numberBoxes;
    std::vector<int> m_anNumbers = std::vector<int>(2 * ROWS, 0);
    std::array<QString, ROWS> m_strNames;
};
