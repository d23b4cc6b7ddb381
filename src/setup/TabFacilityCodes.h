// The "Facility/Site Codes" page of the global settings form: the system site code, the transmitter
// facility code and four card facility codes of the document's settings image, checked on every
// keystroke and written by Save.

#pragma once

#include <QWidget>

#include <vector>

class CCVDoc;
class CIntEdit;

class CTabFacilityCodes : public QWidget {
    Q_OBJECT
public:
    explicit CTabFacilityCodes(CCVDoc* doc, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();

private:
    void OnChange(CIntEdit* box);

    CCVDoc* m_pDoc;
    // In exchange order: card facility codes 1 to 4, system site code, transmitter facility code.
    std::vector<CIntEdit*> m_boxes;
    std::vector<int> m_anValues = std::vector<int>(6, 0);
};
