// Builds the day letters and read-only day boxes of time-zone rows, named so that tests find them.

#include "setup/ZoneRows.h"

#include "views/ReadOnlyButton.h"

#include <QGridLayout>
#include <QLabel>

// Lays out the day columns of a caller's grid: a heading row of letters, and one row of boxes per
// call. Both functions count from firstColumn, so letters and boxes line up only when the two
// calls pass the same value.
void AddDayLetters(QGridLayout* grid, QWidget* parent, int firstColumn) {
    const char* const letters[8] = {"M", "T", "W", "T", "F", "S", "S", "H"};
    for (int k = 0; k < 8; ++k) {
        auto* letter = new QLabel(QString::fromLatin1(letters[k]), parent);
        letter->setAlignment(Qt::AlignCenter);
        grid->addWidget(letter, 0, firstColumn + k);
    }
}

std::array<CReadOnlyButton*, 8> AddDayBoxes(QGridLayout* grid, QWidget* parent, int zoneRow,
                                            int firstColumn) {
    std::array<CReadOnlyButton*, 8> boxes{};
    for (int k = 0; k < 8; ++k) {
        auto* box = new CReadOnlyButton(parent);
        // Zone row 2, column 6 becomes "day2_6", a Sunday box by kZoneDayBits.
        box->setObjectName(QStringLiteral("day%1_%2").arg(zoneRow).arg(k));
        boxes[size_t(k)] = box;
        grid->addWidget(box, zoneRow, firstColumn + k, Qt::AlignCenter);
    }
    return boxes;
}
