// The check the global settings pages run on every keystroke in one of their number boxes: all the
// page's boxes are read in exchange order, the first fault is reported, the values are shown again,
// and a box that was given more than its maximum gets 0 with its text selected.

#pragma once

#include <vector>

class CIntEdit;

// boxes and values in exchange order; changed is the box being typed into. False when a box failed.
bool CheckNumberBoxes(const std::vector<CIntEdit*>& boxes, std::vector<int>& values, CIntEdit* changed);
// Shows the values in the boxes.
void ShowNumberBoxes(const std::vector<CIntEdit*>& boxes, const std::vector<int>& values);
