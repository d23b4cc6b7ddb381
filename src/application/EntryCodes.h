// Keypad entry codes in the installation's EntryCodes table: the one place that finds a code by its
// text, gives it out, revives a removed one and marks rows, for the cardholder editor's page and the
// entry codes view alike. Rows are never removed. A code is found by its text as a bound value, so
// "0012" and "12" are two codes with the same dCode; a code has at most one live row. Every new row
// that opens a group of 127 takes one memory page of the installation. Database errors are thrown as
// CDatabaseException for the form to show; the pages are counted only after the row is stored.

#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class CCVDoc;

// Codes one page of a controller's entry-code chain holds.
constexpr int ENTRY_CODES_PER_PAGE = 127;
constexpr int ENTRY_CODE_MAX_LENGTH = 8;

// The text's leading decimal value, the numeric order of codes ("0012" is 12).
double EntryCodeValue(const QString& code);

// One live code as the entry codes view lists it.
struct CEntryCodeRow {
    qint32 nID = 0;
    QString strCode;
    bool bSuspended = false;
    qint32 nUserID = 0;
    quint8 ucGroup = 0;
    bool bHolderFound = false;
    QString strFirstName;
    QString strLastName;
};

class CEntryCodes {
public:
    enum class EResult {
        Added,    // a new row (and a page when it opened a group of 127)
        Revived,  // a removed row of the code taken again
        Written,  // the row rewritten under its own key
        Used,     // a live row holds the code: nothing written
        NoMemory, // a new row needs a page and none is free: nothing written
        NotFound, // no such row: nothing written
    };

    // The message of a refusal (Used, NoMemory), else empty.
    static QString RefusalText(EResult result);
    // Whether a row was written.
    static bool Wrote(EResult result) {
        return result == EResult::Added || result == EResult::Revived || result == EResult::Written;
    }

    // doc holds the pages; without one no page is free.
    explicit CEntryCodes(CCVDoc* doc) : m_pDoc(doc) {}

    // Rows of the table, removed ones included.
    int RowCount() const;
    // The key of the live row of the code, else 0.
    qint32 FindLive(const QString& code) const;
    // The key of a removed row of the code, else 0.
    qint32 FindDeleted(const QString& code) const;

    // Gives the code out: a live row refuses it (Used); a removed row is revived; otherwise a new row
    // is added under the page rule. group: written when given (the view), else a revived row keeps
    // its own and a new row gets 0.
    EResult Give(const QString& code, bool suspended, qint32 userID, std::optional<quint8> group);
    // The view's edit of a code without a cardholder: the row itself takes the text (Suspended,
    // cardholder and Deleted cleared, the group written); another live row of the text refuses it.
    // Never adds a row or takes a page.
    EResult Rename(qint32 id, const QString& code, quint8 group);

    // Marks a live row removed; its cardholder, Suspended and text stay (the page's surrender).
    bool Surrender(qint32 id);
    // Suspended of a live row.
    bool SetSuspended(qint32 id, bool suspended);
    // The view's delete: removed, suspended and without cardholder; the former holder's
    // GotEntryCodes is cleared when no live code is left to it. False for no such row.
    bool Delete(qint32 id);
    // The view's status edit of a held code; the former holder's flag as for Delete.
    bool WriteStatus(qint32 id, bool suspended, qint32 userID);
    // Clears GotEntryCodes when the cardholder has no live code; answers whether one is left.
    bool ClearGotEntryCodes(qint32 userID);

    // The live codes in the order of the shared recordset, which is left sorted by dCode.
    std::vector<CEntryCodeRow> ReadLiveCodes() const;
    // The keys and texts of a cardholder's live codes, in the shared recordset's order.
    std::vector<std::pair<qint32, QString>> ReadHeldCodes(qint32 userID) const;
    // A live row by key.
    std::optional<CEntryCodeRow> ReadLive(qint32 id) const;

private:
    qint32 FindCode(const QString& code, bool deleted) const;
    int FreePages() const;

    CCVDoc* m_pDoc;
};
