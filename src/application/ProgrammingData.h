// Program: rebuilding the controller images from the tables and queueing what changed as memory
// writes, with the document as a service so that both run without a window.

#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "communication/NetCommandQueue.h"
#include "memory_image/ImageFile.h"

class CCVDoc;

// What turning images into queued commands needs of the document and the communication form.
struct CProgrammingServices {
    CCVDoc* pDoc = nullptr;             // paths of the installation
    CNetCommandQueue* pQueue = nullptr; // the document's command queue
    QString strDatabaseFolder;          // folder of Tarviks2.mdb and NetworkNodes.mdb
    QString strInstallationName;        // written into every image with the installation-wide settings
    std::function<bool(uint8_t net)> isNetInList;   // the communication form lists this network
    std::function<void(int flag)> setDataToProgram; // the document's data-to-program flag
    std::function<void()> updateQueueCount;         // the communication form's queue display
    // The rebuild's bookkeeping: the document's smallest free page count and pages used since the
    // last programming, and the controller whose directory was built last.
    int* pSmallestEE = nullptr;
    int* pUsedPages = nullptr;
    std::function<void(long controllerID)> setAccessEntryController;
    // The most pages (total minus free) an image the rebuild wrote uses; everyImage when it rebuilt all.
    std::function<void(int pages, bool everyImage)> recordUsedPages;
};

// The bytes of each image as the rebuild left them in its file, by path, for the queueing that
// follows at once: it need not read every image again. Only for a caller under which nothing else
// writes an image between the two.
using CRebuiltImages = std::map<QString, CImageBytes>;

// Brings the image of every controller (controllerID 0) or of the one given in line with the
// database tables, reading each table once. 0 when nothing matched or an error stopped it (the
// message has been shown); the data-to-program flag is then left as it was. With rebuilt, every
// image's bytes are left there.
bool RebuildMemoryImages(const CProgrammingServices& services, long controllerID,
                         CRebuiltImages* rebuilt = nullptr);

// The stages of ProgramControllers, told to the caller as each begins.
enum class EProgramStage { Rebuilding, Queueing };

// The Program command's offline half, as the Program button and a scheduled run do it: the rebuild
// and, only when it succeeded, the queueing, which takes the rebuilt images from memory.
bool ProgramControllers(const CProgrammingServices& services, long controllerID,
                        const std::function<void(EProgramStage)>& stage = {});

// Queues, for every controller (controllerID 0) or the one given, its whole image when it was never
// programmed from this installation, else the bytes that differ from its last programmed copy, and
// makes the image the new copy. The commands of all controllers are stored in one batch: the copies
// they make stale are removed before it is committed, and the new ones, durable beforehand under
// temporary names recorded with the rows, take their names after it (or at the next opening, after
// a crash), so a copy never claims bytes a controller does not hold. When storing fails the work
// stops with a message, nothing is queued, every copy is kept and the data-to-program flag stays
// set. A controller whose copy or image cannot be read is named in a message and gets nothing; the
// others are queued and the flag stays. 1 when done; 0 when nothing matched, a controller was
// skipped, a store failed or a database error stopped it. With rebuilt, an image found there is
// taken from it rather than read (and dropped from it once queued).
bool GenerateNetworkData(const CProgrammingServices& services, long controllerID,
                         CRebuiltImages* rebuilt = nullptr);

// Removes the last programmed copy of every controller at the given node addresses (network in the
// high four bits), so that their whole images are queued again. False when a copy may be left.
bool ForgetLastProgrammed(const CProgrammingServices& services, const std::vector<uint8_t>& nodeAddresses);

// The document's queue: its recordset, its count and its queue folder.
CNetCommandQueue DocumentQueue(CCVDoc& doc);
// What the document supplies; the communication form's hooks (isNetInList, updateQueueCount) are the
// caller's to fill.
CProgrammingServices DocumentProgrammingServices(CCVDoc& doc, CNetCommandQueue& queue);
// At opening, once the queue table is open and before it is counted: the queue's recovery, and a
// whole image for every controller that lost commands.
void RecoverNetCommands(CCVDoc& doc);
