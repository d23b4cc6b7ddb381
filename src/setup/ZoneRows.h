// The time-zone rows that the validation-group and relay pages share: the day columns M, T, W, T,
// F, S, S, H with a read-only box each, beside a zone number and its period bar.

#pragma once

#include <array>

class CReadOnlyButton;
class QGridLayout;
class QWidget;

// Bit of each day column in a zone's day mask (bit 0 Sunday ... bit 6 Saturday, bit 7 holiday).
inline constexpr int kZoneDayBits[8] = {1, 2, 3, 4, 5, 6, 0, 7};

// The column letters in row 0 of grid, from firstColumn.
void AddDayLetters(QGridLayout* grid, QWidget* parent, int firstColumn);
// The eight day boxes of zone row `zoneRow` (from 1), in grid row zoneRow from firstColumn; named
// "day<row>_<column>".
std::array<CReadOnlyButton*, 8> AddDayBoxes(QGridLayout* grid, QWidget* parent, int zoneRow, int firstColumn);
