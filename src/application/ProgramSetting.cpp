// The list column widths kept in the program settings as one text of four digits a slot.

#include "application/ProgramSetting.h"

void CProgramSetting::SetColumnWidth(int slot, int width) {
    if (slot < 0 || slot >= COLUMN_WIDTH_SLOTS || width < 0 || width > 9999)
        return;
    if (m_strColumnWidths.size() < COLUMN_WIDTHS_LENGTH)
        m_strColumnWidths = m_strColumnWidths.leftJustified(COLUMN_WIDTHS_LENGTH, QLatin1Char('0'));
    const int digits[4] = {width / 1000, width % 1000 / 100, width % 100 / 10, width % 10};
    for (int i = 0; i < 4; ++i)
        m_strColumnWidths[4 * slot + i] = QLatin1Char(char('0' + digits[i]));
}

int CProgramSetting::GetColumnWidth(int slot) const {
    if (slot < 0 || slot >= COLUMN_WIDTH_SLOTS || m_strColumnWidths.size() < 4 * slot + 4)
        return 0;
    int width = 0;
    for (int i = 0; i < 4; ++i) {
        QChar c = m_strColumnWidths[4 * slot + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0; // a damaged text: let the list use its own width
        width = width * 10 + (c.unicode() - '0');
    }
    return width;
}
