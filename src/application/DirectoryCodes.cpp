// Telephone-directory codes: their length, form and use, the next free code and the first free
// slot, read afresh from the installation at every call.

#include "application/DirectoryCodes.h"

#include "application/CVDoc.h"
#include "database/GlobalRecordsets.h"

#include <algorithm>

namespace DirectoryCodes {

// Without a document the preset 3 stands, which gives four digits. A stored 1 gives two digits,
// while a stored 7 is clamped to 3 and a negative value to 0.
int CodeLength(CCVDoc* doc) {
    int stored = 3;
    if (doc)
        doc->GetSetDirectoryCodeLength(&stored, true);
    // The image keeps the digits minus one; anything else is read as the nearest valid length.
    return std::clamp(stored, 0, 3) + 1;
}

// Length 3 multiplies 1 up to 1000 and answers 999. Length 0 answers 0, which leaves NextFreeCode
// no number to try.
int LargestCode(int length) {
    int largest = 1;
    for (int i = 0; i < length; ++i)
        largest *= 10;
    return largest - 1;
}

QString Format(int n, int length) {
    return QString::asprintf("%0*d", length, n);
}

bool IsAllZero(const QString& code) {
    for (QChar c : code)
        if (c != u'0' && c != u' ')
            return false;
    return true;
}

// Compares with '0' to '9' directly, because QChar::isDigit would also accept the decimal digits
// of other scripts.
bool IsWellFormed(const QString& code, int length) {
    if (code.size() != length)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsInUse(const QString& code) {
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    return set.FindFirst(Crit("UserDirectoryCode") == code && Crit("UserID") != 0);
}

QSet<QString> CodesInUse() {
    QSet<QString> codes;
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    if (!set.FindFirst(Crit("UserID") != 0))
        return codes;
    // FindFirst already stands on a match, so the row is taken before FindNext moves on.
    do {
        codes.insert(set.m_UserDirectoryCode);
    } while (set.FindNext(Crit("UserID") != 0));
    return codes;
}

// The table is read once and each candidate is tested against the set. With "01" and "02" in use,
// length 2 gives "03"; a used "003" does not block it, since the texts differ.
QString NextFreeCode(int length) {
    const QSet<QString> used = CodesInUse();
    const int largest = LargestCode(length);
    for (int n = 1; n <= largest; ++n) {
        const QString code = Format(n, length);
        if (!used.contains(code))
            return code;
    }
    return QString();
}

void UseTableOrder() {
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    // With nothing to clear, the Requery is skipped and the current row stays.
    if (set.m_strFilter.IsEmpty() && set.m_strSort.IsEmpty())
        return;
    set.m_strFilter.Clear();
    set.m_strSort.Clear();
    set.Requery();
}

bool FindFirstFreeSlot() {
    // A leftover filter could hide free slots, and a leftover sort would change which one comes
    // first.
    UseTableOrder();
    return g_setPhoneEntries2.FindFirst(Crit("UserID") == 0);
}

Subsets GetSubsets(const CSetPhoneEntries2& set) {
    return {set.m_SubsetA, set.m_SubsetB, set.m_SubsetC, set.m_SubsetD};
}

void SetSubsets(CSetPhoneEntries2& set, const Subsets& subsets) {
    set.m_SubsetA = subsets[0];
    set.m_SubsetB = subsets[1];
    set.m_SubsetC = subsets[2];
    set.m_SubsetD = subsets[3];
}

} // namespace DirectoryCodes
