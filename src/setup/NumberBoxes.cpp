// Checking a page's number boxes on each keystroke: the first fault is reported, the boxes show the
// values the page keeps, and a number above a box's maximum becomes 0.

#include "setup/NumberBoxes.h"

#include "platform/MessageBox.h"
#include "views/IntEdit.h"

bool CheckNumberBoxes(const std::vector<CIntEdit*>& boxes, std::vector<int>& values, CIntEdit* changed) {
    const QString typed = changed ? changed->text() : QString();
    bool valid = true;
    for (size_t i = 0; i < boxes.size(); ++i) {
        int value = 0;
        if (!boxes[i]->GetValue(&value)) {
            AfxMessageBox(boxes[i]->Fault(), MB_ICONEXCLAMATION);
            valid = false;
            break;
        }
        values[i] = value;
    }
    ShowNumberBoxes(boxes, values);
    if (valid || !changed)
        return valid;
    int value = 0;
    if (CIntEdit::ParseInt(typed, &value) && value > changed->Maximum()) {
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i] == changed)
                values[i] = 0;
        changed->SetValue(0);
    }
    changed->setFocus();
    changed->selectAll();
    return false;
}

void ShowNumberBoxes(const std::vector<CIntEdit*>& boxes, const std::vector<int>& values) {
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->SetValue(values[i]);
}
