// The rows of card and transmitter blocks: a block written or removed in one transaction, and the
// status and cardholder texts of each number's list row.

#include "application/MediaBlocks.h"

#include "application/TableQueries.h"
#include "database/DatabaseException.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/CardChain.h"
#include "memory_image/TransmitterChain.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <unordered_map>

// Splits a range of numbers into block rows and media rows, reads them back with status and holder
// texts for the lists, and removes them again. The kind given at construction picks the tables,
// columns and global recordsets, so cards and transmitters share one path. Statements go straight
// to the database file behind a recordset, so the shared recordsets are requeried after blocks are
// created or deleted. Deleting runs in a fixed order: controller images, then database rows, then
// the flags of the former holders.
int PagesForRange(int start, int end) {
    const int count = end - start + 1;
    // Adding 473 before dividing rounds up: 1-474 gives 947 / 474 = 1 page, 1-475 gives 948 / 474
    // = 2. A range whose end lies before its start needs none.
    return count <= 0 ? 0 : (count + MEDIA_BLOCK_ROW_SIZE - 1) / MEDIA_BLOCK_ROW_SIZE;
}

int MediaStatusImage(bool lost, bool suspended, qint32 userID) {
    // Lost wins over both other values. The user ID only matters for a suspended medium, so an
    // enabled one shows as enabled even without a holder.
    if (lost)
        return MEDIA_IMAGE_LOST;
    if (!suspended)
        return MEDIA_IMAGE_ENABLED;
    return userID != 0 ? MEDIA_IMAGE_SUSPENDED : MEDIA_IMAGE_UNUSED;
}

QString MediaStatusText(bool lost, bool suspended, qint32 userID) {
    switch (MediaStatusImage(lost, suspended, userID)) {
    case MEDIA_IMAGE_LOST:
        return QStringLiteral("Lost");
    case MEDIA_IMAGE_ENABLED:
        return QStringLiteral("Enabled");
    case MEDIA_IMAGE_SUSPENDED:
        return QStringLiteral("Suspended");
    // An unused number (suspended, user ID 0) has an image but a blank status text.
    default:
        return QString();
    }
}

QString MediaHolderText(qint32 userID, bool suspended, bool holderFound, const QString& firstName,
                        const QString& lastName) {
    if (userID != 0) {
        // A user ID can be set while its cardholder row is missing; the list says so instead of
        // showing an empty name.
        if (!holderFound)
            return QStringLiteral("Cardholder not found in database");
        return firstName + u' ' + lastName;
    }
    // With no holder, a suspended number is merely unused and stays blank; one that is not
    // suspended is pointed out.
    return suspended ? QString() : QStringLiteral("No Cardholder");
}

CRecordset& CMediaBlocks::BlockSet() const {
    if (m_eKind == EMediaKind::Cards)
        return g_setCardBlocks;
    return g_setTransmitterBlocks;
}

CRecordset& CMediaBlocks::MediaSet() const {
    if (m_eKind == EMediaKind::Cards)
        return g_setCards;
    return g_setTransmitters;
}

// Table and column names are joined into the SQL because placeholders can stand only for values.
// These fixed names come from the kind alone; numbers and texts are bound.
QString CMediaBlocks::MediaTable() const {
    return m_eKind == EMediaKind::Cards ? QStringLiteral("Cards") : QStringLiteral("Transmitters");
}

QString CMediaBlocks::BlockTable() const {
    return m_eKind == EMediaKind::Cards ? QStringLiteral("CardBlocks") : QStringLiteral("TransmitterBlocks");
}

QString CMediaBlocks::KeyColumn() const {
    return m_eKind == EMediaKind::Cards ? QStringLiteral("CardID") : QStringLiteral("TransmitterID");
}

// A column of the Users table, unlike KeyColumn, which belongs to the media table.
QString CMediaBlocks::GotColumn() const {
    return m_eKind == EMediaKind::Cards ? QStringLiteral("GotCards") : QStringLiteral("GotTransmitters");
}

void CMediaBlocks::RequeryMediaThenBlocks() const {
    MediaSet().Requery();
    BlockSet().Requery();
}

std::vector<CMediaBlockRow> CMediaBlocks::ReadBlocks() const {
    std::vector<CMediaBlockRow> rows;
    auto file = FileOf(BlockSet());
    auto query =
        Select(*file,
               QStringLiteral("SELECT BlockID, BlockBegin, BlockEnd, ValidationGroup, BlockName FROM ") +
                   BlockTable() + QStringLiteral(" ORDER BY BlockID"),
               {});
    while (query->next()) {
        rows.push_back({query->value(0).toInt(), query->value(1).toInt(), query->value(2).toInt(),
                        quint8(query->value(3).toUInt()), query->value(4).toString()});
    }
    return rows;
}

bool CMediaBlocks::Overlaps(int start, int end) const {
    auto file = FileOf(BlockSet());
    // The bounds are bound crosswise: the asked end against BlockBegin, the asked start against
    // BlockEnd. With a stored 100-200, asking 200-300 matches (100 <= 300, 200 >= 200), while
    // 201-300 does not, as 200 >= 201 fails.
    auto query = Select(*file,
                        QStringLiteral("SELECT 1 FROM ") + BlockTable() +
                            QStringLiteral(" WHERE BlockBegin <= ? AND BlockEnd >= ? LIMIT 1"),
                        {end, start});
    return query->next();
}

// Numbers already taken are not looked for here; Overlaps answers that beforehand. A start beyond
// the end writes no rows and answers 0.
int CMediaBlocks::CreateBlock(int start, int end, const QString& name, quint8 group,
                              const std::function<void(int)>& progress) {
    auto file = FileOf(BlockSet());
    int rows = 0;
    try {
        // Declared inside the try, so on an error the transaction object is gone before the catch
        // requeries the recordsets. Media rows are written under it too, since both tables of a
        // kind share one file.
        CTransaction transaction(BlockSet());
        {
            QSqlQuery insert(file->Database());
            file->Prepare(
                insert,
                QStringLiteral("INSERT INTO ") + BlockTable() +
                    (m_eKind == EMediaKind::Cards
                         ? QStringLiteral(" (BlockBegin, BlockEnd, BlockName, Deleted, ValidationGroup) "
                                          "VALUES (?, ?, ?, 0, ?)")
                         : QStringLiteral(" (BlockBegin, BlockEnd, BlockName, Deleted, Dirty, "
                                          "ValidationGroup) VALUES (?, ?, ?, 0, 0, ?)")));
            int k = 1;
            for (int lo = start; lo <= end; lo += MEDIA_BLOCK_ROW_SIZE, ++k) {
                // The last row takes what is left: 1-1000 becomes 1-474, 475-948 and 949-1000.
                const int hi = end - lo + 1 > MEDIA_BLOCK_ROW_SIZE ? lo + MEDIA_BLOCK_ROW_SIZE - 1 : end;
                insert.bindValue(0, lo);
                insert.bindValue(1, hi);
                // The row number is padded to two digits, as in "[01] " and "[02] "; from 100 on
                // it simply grows to three.
                insert.bindValue(2, QString::asprintf("[%.2d] ", k) + name);
                insert.bindValue(3, group);
                CDatabaseFile::Run(insert);
            }
            // k has already moved past the last row written, so the count is one less. It equals
            // PagesForRange for the same range.
            rows = k - 1;
        }
        {
            QSqlQuery insert(file->Database());
            // Suspended with user ID 0 is the combination MediaStatusImage shows as unused.
            file->Prepare(insert, QStringLiteral("INSERT INTO ") + MediaTable() +
                                      QStringLiteral(" (Dirty, IDNumber, Suspended, UserID, Lost) "
                                                     "VALUES (0, ?, 1, 0, 0)"));
            for (int n = start; n <= end; ++n) {
                // Every few hundred numbers is enough for a bar 65,536 steps wide.
                if (progress && (n - start) % 256 == 0)
                    progress(n);
                insert.bindValue(0, n);
                CDatabaseFile::Run(insert);
            }
            if (progress)
                progress(end);
        }
        // Run is given only the query, not the file object, so the write is noted here, and on the
        // error path as well.
        file->NoteWrite();
        transaction.Commit();
    } catch (const CDatabaseException&) {
        file->NoteWrite();
        // A second error while requerying is swallowed so that the rethrow below passes on the
        // first one, which tells why the block was not created.
        try {
            RequeryMediaThenBlocks();
        } catch (const CDatabaseException&) {
        }
        throw;
    }
    RequeryMediaThenBlocks();
    return rows;
}

std::vector<CMediaRow> CMediaBlocks::ReadMedia(int from, int to) const {
    std::vector<CMediaRow> rows;
    auto file = FileOf(MediaSet());
    // The key as second sort column keeps rows with the same number in a steady order.
    auto query =
        Select(*file,
               QStringLiteral("SELECT ") + KeyColumn() +
                   QStringLiteral(", IDNumber, UserID, Suspended, Lost FROM ") + MediaTable() +
                   QStringLiteral(" WHERE IDNumber >= ? AND IDNumber <= ? ORDER BY IDNumber, ") + KeyColumn(),
               {from, to});
    std::vector<qint32> holders;
    while (query->next()) {
        CMediaRow row;
        row.nID = query->value(0).toInt();
        row.nNumber = query->value(1).toInt();
        row.nUserID = query->value(2).toInt();
        row.bSuspended = query->value(3).toInt() != 0;
        row.bLost = query->value(4).toInt() != 0;
        // Gathered for a single name lookup after the loop; a holder of several media appears here
        // several times.
        if (row.nUserID != 0)
            holders.push_back(row.nUserID);
        rows.push_back(std::move(row));
    }
    query.reset();
    FillCardholderNames(rows, std::move(holders));
    return rows;
}

bool CMediaBlocks::ReadMedium(qint32 id, CMediaRow& row) const {
    auto file = FileOf(MediaSet());
    auto query = Select(*file,
                        QStringLiteral("SELECT IDNumber, UserID, Suspended, Lost FROM ") + MediaTable() +
                            QStringLiteral(" WHERE ") + KeyColumn() + QStringLiteral(" = ?"),
                        {id});
    if (!query->next())
        return false;
    // Reset only once the medium is found, so a false answer leaves the caller's row untouched.
    // The reset also drops an earlier holder's names, which a missing cardholder would otherwise
    // keep.
    row = CMediaRow();
    row.nID = id;
    row.nNumber = query->value(0).toInt();
    row.nUserID = query->value(1).toInt();
    row.bSuspended = query->value(2).toInt() != 0;
    row.bLost = query->value(3).toInt() != 0;
    query.reset();
    if (row.nUserID != 0) {
        const auto names = ReadCardholderNames({row.nUserID});
        const auto it = names.find(row.nUserID);
        if (it != names.end()) {
            row.bHolderFound = true;
            row.strFirstName = it->second.first;
            row.strLastName = it->second.last;
        }
    }
    return true;
}

bool CMediaBlocks::IsBlockAssigned(qint32 blockID) const {
    auto file = FileOf(BlockSet());
    auto block = Select(*file,
                        QStringLiteral("SELECT BlockBegin, BlockEnd FROM ") + BlockTable() +
                            QStringLiteral(" WHERE BlockID = ?"),
                        {blockID});
    if (!block->next())
        return false;
    const int begin = block->value(0).toInt();
    const int end = block->value(1).toInt();
    block.reset();
    // The search goes by number range because a media row does not carry its block's ID.
    auto held = Select(*FileOf(MediaSet()),
                       QStringLiteral("SELECT 1 FROM ") + MediaTable() +
                           QStringLiteral(" WHERE IDNumber >= ? AND IDNumber <= ? AND UserID <> 0 LIMIT 1"),
                       {begin, end});
    return held->next();
}

bool CMediaBlocks::DeleteBlock(qint32 blockID) {
    return DeleteBlocks({blockID}) == 1;
}

// IDs without a block row are skipped and not counted. All lookups come before the first delete,
// so an ID given twice is also found and counted twice.
int CMediaBlocks::DeleteBlocks(const std::vector<qint32>& blockIDs) {
    auto file = FileOf(BlockSet());
    struct Found {
        qint32 id;
        int begin;
        int end;
    };
    std::vector<Found> found;
    std::vector<std::pair<int, int>> ranges;
    for (qint32 blockID : blockIDs) {
        auto block = Select(*file,
                            QStringLiteral("SELECT BlockBegin, BlockEnd FROM ") + BlockTable() +
                                QStringLiteral(" WHERE BlockID = ?"),
                            {blockID});
        if (!block->next())
            continue;
        found.push_back({blockID, block->value(0).toInt(), block->value(1).toInt()});
        ranges.emplace_back(found.back().begin, found.back().end);
    }
    // Returns before the controller images are opened when there is nothing to remove.
    if (found.empty())
        return 0;

    // The images lose the blocks at once; the next Program would not find them to remove.
    if (m_eKind == EMediaKind::Cards)
        CTKCardChain().RemoveBlocksInAllImages(ranges);
    else
        CTKTransmitterChain().RemoveBlocksInAllImages(ranges);

    std::vector<qint32> holders;
    try {
        // One transaction for every row: a commit waits for the disk.
        CTransaction transaction(BlockSet());
        for (const Found& block : found) {
            // The holders must be read before the delete below, which takes their user IDs with
            // it.
            auto held = Select(*file,
                               QStringLiteral("SELECT UserID FROM ") + MediaTable() +
                                   QStringLiteral(" WHERE IDNumber >= ? AND IDNumber <= ? AND UserID <> 0"),
                               {block.begin, block.end});
            while (held->next())
                holders.push_back(held->value(0).toInt());
            held.reset();
            file->Exec(QStringLiteral("DELETE FROM ") + MediaTable() +
                           QStringLiteral(" WHERE IDNumber >= ? AND IDNumber <= ?"),
                       {block.begin, block.end});
            file->Exec(QStringLiteral("DELETE FROM ") + BlockTable() + QStringLiteral(" WHERE BlockID = ?"),
                       {block.id});
        }
        transaction.Commit();
    } catch (const CDatabaseException&) {
        try {
            BlockSet().Requery();
        } catch (const CDatabaseException&) {
        }
        throw;
    }
    // std::unique drops only equal neighbours, hence the sort: 7, 3, 7 becomes 3, 7, and each
    // holder is checked once.
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    // Runs after the commit, so the deleted media no longer count; a holder with a medium in
    // another block keeps the flag.
    for (qint32 userID : holders)
        ClearGotMedia(userID);
    // Only the block rows are read again: the media recordset skips rows deleted elsewhere, and
    // reading its 65,536 keys again after every block would make deleting a large block slow.
    BlockSet().Requery();
    return int(found.size());
}

int CMediaBlocks::ClearGotMedia(qint32 userID) {
    try {
        auto held = Select(*FileOf(MediaSet()),
                           QStringLiteral("SELECT 1 FROM ") + MediaTable() +
                               QStringLiteral(" WHERE UserID = ? LIMIT 1"),
                           {userID});
        if (held->next())
            return 1;
        held.reset();
        // The last condition leaves a row alone whose flag is already clear.
        FileOf(g_setUsers2)
            ->Exec(QStringLiteral("UPDATE Users SET ") + GotColumn() +
                       QStringLiteral(" = 0 WHERE UserID = ? AND ") + GotColumn() + QStringLiteral(" <> 0"),
                   {userID});
    } catch (const CDatabaseException& e) {
        // Reported rather than thrown, so DeleteBlocks goes on with its remaining holders. The
        // answer is then 0, which therefore does not prove that the flag was cleared.
        e.ReportError();
    }
    return 0;
}

bool CMediaBlocks::WriteStatus(qint32 id, bool suspended, bool lost, qint32 userID) {
    CMediaRow old;
    // The old row is needed for its user ID, which the update overwrites.
    if (!ReadMedium(id, old))
        return false;
    FileOf(MediaSet())
        ->Exec(QStringLiteral("UPDATE ") + MediaTable() +
                   QStringLiteral(" SET Suspended = ?, UserID = ?, Lost = ?, Dirty = 1 WHERE ") +
                   KeyColumn() + QStringLiteral(" = ?"),
               {suspended ? 1 : 0, userID, lost ? 1 : 0, id});
    // Must follow the update: before it, ClearGotMedia would still find this very medium under the
    // old holder and leave the flag set.
    if (old.nUserID != 0 && userID == 0)
        ClearGotMedia(old.nUserID);
    return true;
}
