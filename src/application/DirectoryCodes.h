// The telephone-directory code rules, one place for the cardholder's directory page, the directory
// view and the telephone-entry settings: the code length, what a valid code is, which codes are in
// use, the next free code and the first free slot. Every call reads the length and the table afresh.

#pragma once

#include <QSet>
#include <QString>

#include <array>

class CCVDoc;
class CSetPhoneEntries2;

namespace DirectoryCodes {

// The code length in digits (1 to 4) from the installation's settings image.
int CodeLength(CCVDoc* doc);
// 9, 99, 999 or 9999.
int LargestCode(int length);
// n with leading zeros to the length ("%01d".."%04d").
QString Format(int n, int length);
// The digits of a code are all zeros ("0", "00", ...); blanks and an empty text count as zero too.
bool IsAllZero(const QString& code);
// Exactly length characters, all decimal digits.
bool IsWellFormed(const QString& code, int length);

// A code is in use when a slot that belongs to someone (UserID not 0) holds that text.
bool IsInUse(const QString& code);
// The codes of every owned slot, read in one pass.
QSet<QString> CodesInUse();
// The lowest code from 1 up to the largest of the length that is not in use; empty when all are.
QString NextFreeCode(int length);

// Moves g_setPhoneEntries2 onto the first free slot (UserID 0) in EntryNumberID order, whatever
// sort a report left on it; false when there is none.
bool FindFirstFreeSlot();
// Clears any filter and sort on g_setPhoneEntries2 so that it walks in EntryNumberID order.
void UseTableOrder();

// The four subsets A to D of the current row, and writing them into the row being edited.
using Subsets = std::array<bool, 4>;
constexpr Subsets kSubsetAOnly{true, false, false, false};
Subsets GetSubsets(const CSetPhoneEntries2& set);
void SetSubsets(CSetPhoneEntries2& set, const Subsets& subsets);

} // namespace DirectoryCodes
