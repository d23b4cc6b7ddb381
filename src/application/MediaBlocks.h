// Card and transmitter blocks in the installation's tables: the rows behind the two block views.
// A block of consecutive numbers is stored as block rows of at most 474 numbers (one page of every
// controller image each) and one media row per number; both live in one database file per kind, so
// a block is written or removed in one transaction. Database errors are thrown as
// CDatabaseException for the view to show.

#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class CRecordset;

enum class EMediaKind { Cards, Transmitters };

// Numbers one block row (one image page) holds.
constexpr int MEDIA_BLOCK_ROW_SIZE = 474;
constexpr int MEDIA_NUMBER_MAX = 65535;

// Pages a range needs: its count of numbers divided by 474, rounded up.
int PagesForRange(int start, int end);

// Images of the status list (bitmap 287), in this order.
enum : int {
    MEDIA_IMAGE_SUSPENDED = 0,
    MEDIA_IMAGE_ENABLED = 1,
    MEDIA_IMAGE_UNUSED = 2,
    MEDIA_IMAGE_LOST = 3
};

int MediaStatusImage(bool lost, bool suspended, qint32 userID);
QString MediaStatusText(bool lost, bool suspended, qint32 userID);
// The cardholder text of a list row; holderFound tells whether UserID names a cardholder row.
QString MediaHolderText(qint32 userID, bool suspended, bool holderFound, const QString& firstName,
                        const QString& lastName);

struct CMediaBlockRow {
    qint32 nBlockID = 0;
    qint32 nBegin = 0;
    qint32 nEnd = 0;
    quint8 ucGroup = 0;
    QString strName;
};

// One card or transmitter as its list row shows it.
struct CMediaRow {
    qint32 nID = 0;
    qint32 nNumber = 0;
    qint32 nUserID = 0;
    bool bSuspended = false;
    bool bLost = false;
    bool bHolderFound = false;
    QString strFirstName;
    QString strLastName;

    int Image() const { return MediaStatusImage(bLost, bSuspended, nUserID); }
    QString StatusText() const { return MediaStatusText(bLost, bSuspended, nUserID); }
    QString HolderText() const {
        return MediaHolderText(nUserID, bSuspended, bHolderFound, strFirstName, strLastName);
    }
};

// The work of the block views on the global recordsets of one kind.
class CMediaBlocks {
public:
    explicit CMediaBlocks(EMediaKind kind) : m_eKind(kind) {}

    EMediaKind Kind() const { return m_eKind; }

    // The block rows from the first.
    std::vector<CMediaBlockRow> ReadBlocks() const;
    // Whether [start, end] meets a block row of this kind.
    bool Overlaps(int start, int end) const;

    // Writes the block rows ("[%.2d] name", 474 numbers each) and one media row per number
    // (Suspended, no cardholder) in one transaction. On an error nothing is kept and the error is
    // thrown. Answers the block rows created, the pages they use. progress gets a number now and then.
    int CreateBlock(int start, int end, const QString& name, quint8 group,
                    const std::function<void(int)>& progress = {});

    // The media rows numbered from to to, in number order, with their cardholders' names (read in
    // one query, not per row).
    std::vector<CMediaRow> ReadMedia(int from, int to) const;
    bool ReadMedium(qint32 id, CMediaRow& row) const;

    // Whether a medium of the block has a cardholder, whatever its flags; false for no such block.
    bool IsBlockAssigned(qint32 blockID) const;
    // Takes the block out of every controller image, then deletes its media rows and the block row
    // in one transaction and clears the cardholder flag of each former holder. False when there is
    // no such block (nothing changed).
    bool DeleteBlock(qint32 blockID);
    // DeleteBlock for several block rows as one action: every image is opened once for all of them
    // and the rows go in one transaction. Answers how many of the rows there were and are gone.
    int DeleteBlocks(const std::vector<qint32>& blockIDs);
    // Clears the cardholder's GotCards / GotTransmitters when no medium of this kind is left;
    // answers 1 when one is left, else 0.
    int ClearGotMedia(qint32 userID);
    // Writes the status dialog's values into a medium with Dirty set; clears the former holder's
    // flag when the medium lost its cardholder. False when there is no such medium.
    bool WriteStatus(qint32 id, bool suspended, bool lost, qint32 userID);

private:
    CRecordset& BlockSet() const;
    CRecordset& MediaSet() const;
    QString MediaTable() const;
    QString BlockTable() const;
    QString KeyColumn() const;
    QString GotColumn() const;
    void RequeryMediaThenBlocks() const;

    EMediaKind m_eKind;
};
