// The rebuild of the controller images from the installation's tables, each table read once. A
// record that already holds what the tables say is not written again.

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/CardChain.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/PhoneDirectory.h"
#include "memory_image/TKGlobalSettingsMemory.h"
#include "memory_image/TransmitterChain.h"
#include "memory_image/UserChain.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <array>
#include <cstring>
#include <new>

namespace {

// What the images need of the tables, read once for every controller.
struct Block {
    int first;
    int last;
    uint8_t group;
};
struct Media {
    int id;
    bool valid;
    int user;
};
struct EntryCode {
    QString code;
    bool suspended;
    bool deleted;
    uint8_t group;
    long user;
};
struct Cardholder {
    int user;
    // The same in every image: built once, not once per controller.
    std::array<uint8_t, TK_RECORD_SIZE> record;
};
struct Tables {
    std::vector<EntryCode> entryCodes;
    std::vector<Block> transmitterBlocks;
    std::vector<Media> transmitters;
    std::vector<Block> cardBlocks;
    std::vector<Media> cards;
    std::vector<Cardholder> cardholders;
};

// Every row of the table behind a global recordset, whole and in key order: what a form left on
// the global (a filter, a sort by name) must not reorder slots or change a byte of an image.
template <typename Set, typename Row>
void ReadRows(const Set& global, std::vector<Row>& rows, Row (*make)(const Set&),
              const QStringList& columns) {
    Set set;
    set.m_strFolder = global.m_strFolder;
    set.OpenToReadEveryRow();
    // One read transaction and one statement for the whole table.
    CTransaction transaction(set);
    set.ReadEveryRow([&] { rows.push_back(make(set)); }, columns);
    transaction.Commit();
    set.Close();
}

Tables ReadTables() {
    Tables t;
    const QStringList media = {"IDNumber", "Suspended", "Lost", "UserID"};
    const QStringList blocks = {"BlockBegin", "BlockEnd", "ValidationGroup"};
    ReadRows<CSetEntryCodes, EntryCode>(
        g_setEntryCodes, t.entryCodes,
        [](const CSetEntryCodes& s) {
            return EntryCode{s.m_Code, s.m_Suspended, s.m_Deleted, s.m_ValidationGroup, long(s.m_UserID)};
        },
        {"Code", "Suspended", "Deleted", "ValidationGroup", "UserID"});
    ReadRows<CSetTransmitterBlocks, Block>(
        g_setTransmitterBlocks, t.transmitterBlocks,
        [](const CSetTransmitterBlocks& s) {
            return Block{s.m_BlockBegin, s.m_BlockEnd, s.m_ValidationGroup};
        },
        blocks);
    ReadRows<CSetTransmitters, Media>(
        g_setTransmitters, t.transmitters,
        [](const CSetTransmitters& s) {
            return Media{s.m_IDNumber, !s.m_Suspended && !s.m_Lost, s.m_UserID};
        },
        media);
    ReadRows<CSetCardBlocks, Block>(
        g_setCardBlocks, t.cardBlocks,
        [](const CSetCardBlocks& s) {
            return Block{s.m_BlockBegin, s.m_BlockEnd, s.m_ValidationGroup};
        },
        blocks);
    ReadRows<CSetCards, Media>(
        g_setCards, t.cards,
        [](const CSetCards& s) {
            return Media{s.m_IDNumber, !s.m_Suspended && !s.m_Lost, s.m_UserID};
        },
        media);
    ReadRows<CSetUsers2, Cardholder>(
        g_setUsers2, t.cardholders,
        [](const CSetUsers2& s) {
            Cardholder u{s.m_UserID, {}};
            const uint8_t flags =
                uint8_t((s.m_Active ? TK_RECORD_VALID : 0) | (s.m_Deleted ? 0 : TK_RECORD_IN_USE));
            CTKUserChain::BuildUserRecord(u.record.data(), flags, uint8_t(s.m_ValGrp1), uint8_t(s.m_ValGrp2),
                                          uint8_t(s.m_ValGrp3), uint8_t(s.m_ValGrp4), s.m_NeverExpiers,
                                          s.m_ExpirationDate.date());
            return u;
        },
        {"UserID", "Active", "Deleted", "ValGrp1", "ValGrp2", "ValGrp3", "ValGrp4", "NeverExpiers",
         "ExpirationDate"});
    return t;
}

// Sets a card or transmitter through set unless its bit and slot already say so.
template <typename Chain, typename Set>
bool SetMedia(Chain& chain, const Media& m, Set set) {
    const uint16_t id = uint16_t(m.id);
    const uint16_t user = uint16_t(m.user);
    // A record that already holds what the tables say is not written again: one write per record
    // is most of a rebuild's time, and most records do not change.
    return chain.HoldsId(Chain::CHAIN, id, m.valid, user) || set(id, m.valid, user);
}

// Writes a cardholder's record unless its slot already holds it. The slot is read from the image
// held in memory: a chain that grows has pages no earlier copy of the bytes knows.
void WriteCardholder(CTKUserChain& users, const Cardholder& u) {
    if (!users.SeekUser(u.user)) {
        users.WriteUserAt(u.user, u.record.data());
        return;
    }
    uint8_t held[TK_RECORD_SIZE];
    if (users.ReadBytes(held, TK_RECORD_SIZE) && std::memcmp(held, u.record.data(), TK_RECORD_SIZE) == 0)
        return;
    users.WriteUserAt(u.user, u.record.data());
}

void ReportMedia(const char* what, const Media& media) {
    AfxMessageBox(QString::asprintf("%s\n\nID number is %d, User ID is %d.", what, media.id, media.user),
                  MB_OK | MB_ICONEXCLAMATION);
}

constexpr qint64 kCompactScratchAtRebuild = 1024000;

// Opens the scratch directory table, compacting its file first when it has grown.
void PrepareScratchTable(CCVDoc& doc, const QString& databaseFolder) {
    // Closing and opening the file costs more than the fill it serves: only a file to compact
    // needs it.
    if (g_setTempPhoneEntries.IsOpen() && g_setTempPhoneEntries.m_strFolder == databaseFolder) {
        const QFileInfo file(CDatabaseFile::ResolveCase(g_setTempPhoneEntries.GetDefaultDBName()));
        if (file.exists() && file.size() <= kCompactScratchAtRebuild) {
            g_setTempPhoneEntries.m_strFilter.Clear();
            return;
        }
    }
    if (g_setTempPhoneEntries.IsOpen())
        g_setTempPhoneEntries.Close();
    g_setTempPhoneEntries.m_strFolder = databaseFolder;
    if (doc.CompactIfAbove(QStringLiteral("EntryNumbersTemp.mdb"), kCompactScratchAtRebuild) < 0)
        AfxMessageBox(QString::asprintf("Unable to open %s", qUtf8Printable(CDatabaseFile::ResolveCase(
                                                                 g_setTempPhoneEntries.GetDefaultDBName()))),
                      MB_OK | MB_ICONEXCLAMATION);
    g_setTempPhoneEntries.Open();
    // A scratch table, filled anew for every controller: its commits need not wait for the disk.
    // The fill empties it when this controller needs other rows than it holds.
    g_setTempPhoneEntries.File()->Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    g_setTempPhoneEntries.m_strFilter.Clear();
    g_setTempPhoneEntries.Requery();
}

void ClearDirtyFlags() {
    auto clear = [](CRecordset& set) {
        auto file = set.File();
        const QString dirty = QuoteName(QStringLiteral("Dirty"));
        // Only rows that are not clear yet, so that a rebuild with nothing changed writes nothing.
        QSqlQuery update(file->Database());
        file->Prepare(update, QLatin1String("UPDATE ") + QuoteName(set.GetDefaultSQL().table) +
                                  QLatin1String(" SET ") + dirty + QLatin1String(" = 0 WHERE ") + dirty +
                                  QLatin1String(" IS NOT 0"));
        CDatabaseFile::Run(update);
        const int changed = update.numRowsAffected();
        update.finish();
        if (changed > 0) {
            file->NoteWrite();
            set.Requery();
        }
    };
    clear(g_setCards);
    clear(g_setTransmitterBlocks);
    clear(g_setTransmitters);
}

// The controller row being rebuilt, copied before the stages move any recordset.
struct Controller {
    long id;
    QString fileName;
    bool accessEntry;
    qint16 doorSchedules[4];
};

enum class EResult { Done, Skipped, Failed };

EResult RebuildController(const CProgrammingServices& services, const Controller& c, const Tables& t,
                          bool full, int& smallest, int& largestUsed, CRebuiltImages* rebuilt) {
    const QString path = services.pDoc->BuildPath(PATH_TARVIKS, c.fileName);
    const QString databaseFolder = services.pDoc->BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));

    // The views below read the file once between them, and leave its bytes to the caller's queueing
    // when it holds them.
    CImageBytes own;
    CImageBytes& image = rebuilt ? (*rebuilt)[path] : own;

    {
        CTKPhoneDirectory directory;
        directory.KeepInMemory(&image);
        if (directory.OpenImage(path, false, 0, 0, nullptr)) {
            directory.ClearDirectory(CTKPhoneDirectory::HEAD_OFFSET);
            if (c.accessEntry) {
                // The scratch table serves the directory build alone.
                PrepareScratchTable(*services.pDoc, databaseFolder);
                if (services.setAccessEntryController)
                    services.setAccessEntryController(c.id);
                directory.BuildDirectory();
            }
            directory.SaveHeader(&directory.m_file);
        }
    }

    {
        CTKEntryCodeChain codes;
        codes.KeepInMemory(&image);
        if (!codes.OpenImage(path, false, 0, 0, nullptr)) {
            AfxMessageBox(QString::asprintf("Error opening file: %s", qUtf8Printable(path)));
            return EResult::Skipped;
        }
        for (const EntryCode& code : t.entryCodes)
            codes.AddEntryCode(code.code, code.suspended, code.deleted, code.group, code.user);
        codes.SaveHeader(&codes.m_file);
    }

    {
        CTKTransmitterChain transmitters;
        transmitters.KeepInMemory(&image);
        if (transmitters.OpenImage(path, false, 0, 0, nullptr)) {
            for (const Block& block : t.transmitterBlocks)
                if (!transmitters.AddTransmitterBlock(block.first, block.last, block.group)) {
                    AfxMessageBox(QStringLiteral("Error adding transmitter block to chain"));
                    return EResult::Failed;
                }
            auto set = [&](uint16_t id, bool valid, uint16_t user) {
                return transmitters.SetTransmitter(id, valid, user);
            };
            for (const Media& m : t.transmitters)
                if (!SetMedia(transmitters, m, set)) {
                    ReportMedia("Error in the transmitter memory structure.", m);
                    return EResult::Failed;
                }
            transmitters.SaveHeader(&transmitters.m_file);
        }
    }

    {
        CTKCardChain cards;
        cards.KeepInMemory(&image);
        if (cards.OpenImage(path, false, 0, 0, nullptr)) {
            for (const Block& block : t.cardBlocks)
                cards.AddCardBlock(block.first, block.last, block.group);
            auto set = [&](uint16_t id, bool valid, uint16_t user) { return cards.SetCard(id, valid, user); };
            for (const Media& m : t.cards)
                if (!SetMedia(cards, m, set)) {
                    ReportMedia("Error in the card memory structure.", m);
                    return EResult::Failed;
                }
            cards.SaveHeader(&cards.m_file);
            if (full)
                smallest = std::min(smallest, cards.GetFreePageCount());
        }
    }

    {
        CTKGlobalSettingsMemory settings;
        if (settings.OpenImage(path, false, 0, 0, nullptr)) {
            for (int s = 1; s <= 15; ++s) {
                uint8_t value = 0;
                for (int channel = 0; channel < 4; ++channel)
                    if (!(c.doorSchedules[channel] & (1 << (s - 1))))
                        value |= uint8_t(1 << channel);
                settings.GetSetDoorSchedule(&value, s, false);
            }
            // Through the shared bytes: a write of its own would leave them stale.
            CImageFile file;
            if (file.OpenInMemory(path, &image))
                settings.SaveHeader(&file);
        }
    }

    {
        CTKUserChain users;
        users.KeepInMemory(&image);
        if (users.OpenImage(path, false, 0, 0, nullptr)) {
            for (const Cardholder& u : t.cardholders)
                WriteCardholder(users, u);
            users.SaveHeader(&users.m_file);
            // The cardholders are the last chain to take pages.
            largestUsed = std::max(largestUsed, users.GetTotalPages() - users.GetFreePageCount());
        }
    }
    return EResult::Done;
}

} // namespace

bool RebuildMemoryImages(const CProgrammingServices& services, long controllerID, CRebuiltImages* rebuilt) {
    try {
        const Tables tables = ReadTables();
        const CCriteria selection =
            controllerID == 0 ? Crit("TarvikID") >= 0 : Crit("TarvikID") == qint64(controllerID);
        if (!g_setTarviks2.FindFirst(selection)) {
            AfxMessageBox(QStringLiteral("No TK/II found in the installation."));
            return false;
        }
        const bool full = controllerID == 0;
        const bool single = g_programTarget.m_nCount == 1;
        if (single) {
            if (!g_setTarviks2.FindFirst(selection && Crit("NetAddress") == g_programTarget.m_ucNet &&
                                         Crit("NodeAddress") == g_programTarget.m_ucNode))
                return false;
        } else {
            ResetProgramTarget();
        }

        int smallest = 1000;
        int largestUsed = 0;
        while (true) {
            const Controller c{g_setTarviks2.m_TarvikID,
                               g_setTarviks2.GetFileName(),
                               g_setTarviks2.m_AccessEntry,
                               {g_setTarviks2.m_DoorScheduleA, g_setTarviks2.m_DoorScheduleB,
                                g_setTarviks2.m_DoorScheduleC, g_setTarviks2.m_DoorScheduleD}};
            const CBookmark row = g_setTarviks2.GetBookmark();
            if (!c.fileName.isEmpty() && RebuildController(services, c, tables, full, smallest, largestUsed,
                                                           rebuilt) == EResult::Failed)
                return false;
            if (single)
                break;
            g_setTarviks2.SetBookmark(row);
            if (!g_setTarviks2.FindNext(selection))
                break;
        }

        if (services.recordUsedPages)
            services.recordUsedPages(largestUsed, full && !single);
        if (full) {
            ClearDirtyFlags();
            if (services.pSmallestEE)
                *services.pSmallestEE = smallest;
            if (services.pUsedPages)
                *services.pUsedPages = 0;
        }
        return true;
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    }
    return false;
}

bool ProgramControllers(const CProgrammingServices& services, long controllerID,
                        const std::function<void(EProgramStage)>& stage) {
    // Raised (and on disk) before any image changes; only the queueing of every controller clears it.
    if (services.setDataToProgram)
        services.setDataToProgram(1);
    // Nothing writes an image between the two: the queueing takes the rebuilt bytes.
    CRebuiltImages rebuilt;
    if (stage)
        stage(EProgramStage::Rebuilding);
    if (!RebuildMemoryImages(services, controllerID, &rebuilt))
        return false;
    if (stage)
        stage(EProgramStage::Queueing);
    return GenerateNetworkData(services, controllerID, &rebuilt);
}
