// Queueing the programming data: each controller's whole image, or what differs from its
// last-programmed copy, in one batch. A copy never claims bytes a controller does not hold.

#include "application/ProgrammingData.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "database/DatabaseException.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "memory_image/TKGlobalSettingsMemory.h"
#include "memory_image/TKPageFile.h"
#include "platform/DurableFiles.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Forwards the generator's runs to the controller's batch; the queue display and the sending
// wait until the batch is committed.
class CControllerSink : public IWriteRunSink {
public:
    explicit CControllerSink(CNetCommandQueue::CBatch& batch) : m_batch(batch) {}
    bool StoreRun(uint8_t nodeAddress, std::vector<uint8_t> payload) override {
        return m_batch.StoreRun(nodeAddress, std::move(payload));
    }

private:
    CNetCommandQueue::CBatch& m_batch;
};

// Network number of every networks row, by its NodeID.
std::map<qint32, uint8_t> ReadNetworks(const QString& folder) {
    std::map<qint32, uint8_t> nets;
    CSetTKNetworks networks;
    networks.m_strFolder = folder;
    networks.Open();
    for (; !networks.IsEOF(); networks.MoveNext())
        nets[networks.m_NodeID] = networks.m_Net;
    networks.Close();
    return nets;
}

enum class ECopy { Absent, Present, Unknown };

ECopy LookForCopy(const QString& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(QFile::encodeName(path).toStdString()), error);
    if (status.type() == fs::file_type::not_found)
        return ECopy::Absent;
    if (error || status.type() != fs::file_type::regular)
        return ECopy::Unknown;
    return ECopy::Present;
}

constexpr qsizetype kCopyPage = 4096;

// Which pages of an old copy differ from the image that replaces it, found while both were in
// memory: patching the copy then needs neither its bytes again nor a read of the file.
struct CCopyPages {
    qsizetype size = -1; // the old copy's length; -1 when unknown
    std::vector<bool> differs;
};

CCopyPages ComparePages(const QByteArray& image, const QByteArray& copy) {
    CCopyPages pages;
    pages.size = copy.size();
    for (qsizetype at = 0; at < image.size(); at += kCopyPage) {
        const qsizetype length = std::min(kCopyPage, image.size() - at);
        pages.differs.push_back(at + length > copy.size() ||
                                std::memcmp(image.constData() + at, copy.constData() + at, size_t(length)) !=
                                    0);
    }
    return pages;
}

// A controller whose commands are queued and the copy its image becomes.
struct CCopyJob {
    QString image;
    QString copy;
    bool present;          // its old copy is there until the commit
    CGeneratedBytes bytes; // the image as queued (the old copy is dropped once compared)
    CCopyPages old;        // where the old copy differs from the image
    bool written = false;  // the new bytes are under the temporary name
};

QString AsideName(const CCopyJob& job) {
    return job.copy + QStringLiteral(".tmp");
}

// Before the rows are committed the old copies go, durably (the caller syncs the folder before the
// commit): a crash between the commit and the new copies must not leave a copy of bytes the
// controller no longer holds. Each is set aside under its temporary name, where its new bytes are
// written over only the pages that change.
bool SetCopiesAside(std::vector<CCopyJob>& jobs) {
    for (CCopyJob& job : jobs) {
        if (!job.present)
            continue;
        const QByteArray copy = QFile::encodeName(job.copy);
        if (::rename(copy.constData(), QFile::encodeName(AsideName(job)).constData()) == 0)
            continue;
        // Whatever lies under the temporary name is not the copy that was compared.
        job.old = CCopyPages();
        // Where the temporary name is taken, the old copy simply goes.
        if (errno != ENOENT && ::unlink(copy.constData()) != 0 && errno != ENOENT)
            return false;
    }
    return true;
}

// After a failed commit the copies set aside, and the new bytes written there, are not needed.
void DropCopiesSetAside(const std::vector<CCopyJob>& jobs) {
    for (const CCopyJob& job : jobs)
        ::unlink(QFile::encodeName(AsideName(job)).constData());
}

bool ReadAllBytes(int fd, QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Brings an open file to bytes, writing only the pages that differ; false leaves it unusable. known,
// when it has the file's length, says which pages differ, and the file is then not read.
bool PatchFile(int fd, const QByteArray& bytes, const CCopyPages& known) {
    // Only a file of our own: a link elsewhere would change what it leads to.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        ::ftruncate(fd, off_t(bytes.size())) != 0)
        return false;
    const qsizetype kept = std::min<qsizetype>(qsizetype(status.st_size), bytes.size());
    const bool compared = known.size == qsizetype(status.st_size);
    QByteArray old;
    if (!compared) {
        old = QByteArray(kept, Qt::Uninitialized);
        if (!ReadAllBytes(fd, old))
            return false;
    }
    for (qsizetype at = 0, page = 0; at < bytes.size(); at += kCopyPage, ++page) {
        const qsizetype length = std::min(kCopyPage, bytes.size() - at);
        const bool same =
            compared
                ? at + length <= kept && size_t(page) < known.differs.size() && !known.differs[size_t(page)]
                : at + length <= old.size() &&
                      std::memcmp(old.constData() + at, bytes.constData() + at, size_t(length)) == 0;
        if (same)
            continue;
        for (qsizetype done = 0; done < length;) {
            const ssize_t written =
                ::pwrite(fd, bytes.constData() + at + done, size_t(length - done), off_t(at + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
        }
    }
    return true;
}

// Writes every new copy under its temporary name (over the old one set aside, where there is one),
// from the bytes that were queued; the caller makes them durable together with the command files.
// Answers the copies written (their final paths); a copy that fails is left absent, so that
// controller's whole image goes the next time.
std::vector<QString> WriteCopiesAside(std::vector<CCopyJob>& jobs) {
    std::vector<QString> written;
    for (CCopyJob& job : jobs) {
        const QString temp = AsideName(job);
        const QByteArray name = QFile::encodeName(temp);
        const QByteArray& bytes = job.bytes.image;
        bool ok = false;
        int fd = job.present ? ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) : -1;
        if (fd >= 0 && !PatchFile(fd, bytes, job.old)) {
            ::close(fd);
            fd = -1;
        } else if (fd >= 0) {
            ok = true;
        }
        if (fd < 0) {
            ::unlink(name.constData());
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            ok = WriteAllBytes(fd, bytes);
        }
        if (ok)
            StartWriteBack(fd);
        if (::close(fd) == 0 && ok) {
            job.written = true;
            written.push_back(job.copy);
        } else {
            ::unlink(name.constData());
        }
    }
    return written;
}

// After the commit: a new copy that did not reach the disk goes (the queue did not record it), and
// the queue names the durable ones it recorded with the rows.
void PutCopiesInPlace(const std::vector<CCopyJob>& jobs, const std::vector<bool>& durable,
                      CNetCommandQueue& queue) {
    size_t next = 0;
    for (const CCopyJob& job : jobs) {
        if (!job.written)
            continue;
        const bool ok = next < durable.size() && durable[next];
        ++next;
        if (!ok)
            ::unlink(QFile::encodeName(AsideName(job)).constData());
    }
    queue.NameCommittedFiles();
}

// A controller that cannot be brought to its image: said at once, and the work answers failure.
void ReportUnprogrammed(uint8_t net, uint8_t node, const QString& path) {
    AfxMessageBox(QString::asprintf("TK/II %s was not programmed: unable to read %s",
                                    qUtf8Printable(NodeName(MakeNodeAddress(net, node))),
                                    qUtf8Printable(path)),
                  MB_OK | MB_ICONEXCLAMATION);
}

const char kStoreError[] = "Error adding command to com command queue.";

} // namespace

bool GenerateNetworkData(const CProgrammingServices& services, long controllerID, CRebuiltImages* rebuilt) {
    CCVDoc& doc = *services.pDoc;
    // A full rebuild has already cleared the flag: what could not be queued must raise it again.
    auto stillToProgram = [&services] {
        if (services.setDataToProgram)
            services.setDataToProgram(1);
    };
    try {
        CSetTarviks2 controllers;
        controllers.m_strFolder = services.strDatabaseFolder;
        controllers.m_strFilter =
            controllerID == 0 ? Crit("TarvikID") > 0 : Crit("TarvikID") == qint64(controllerID);
        controllers.Open();
        if (controllers.IsEOF())
            return false;
        const bool single = g_programTarget.m_nCount == 1;
        if (single) {
            if (!controllers.FindFirst(Crit("NetAddress") == g_programTarget.m_ucNet &&
                                       Crit("NodeAddress") == g_programTarget.m_ucNode))
                return false;
        } else {
            ResetProgramTarget();
        }
        const std::map<qint32, uint8_t> nets = ReadNetworks(services.strDatabaseFolder);
        const QString globalSettings = doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat"));

        // Names an earlier commit recorded are settled (and their record cleared) before this batch
        // writes a temporary name: a record must never name a file of a batch left uncommitted.
        if (!services.pQueue->NameCommittedFiles()) {
            AfxMessageBox(QString::fromLatin1(kStoreError), MB_OK | MB_ICONEXCLAMATION);
            stillToProgram();
            return false;
        }
        // Every controller's commands go into one batch, committed once: the syncs that make the
        // queue durable are made once for the whole programming.
        CNetCommandQueue::CBatch batch(*services.pQueue);
        CControllerSink sink(batch);
        std::vector<CCopyJob> copies;
        bool skipped = false;
        for (; !controllers.IsEOF(); controllers.MoveNext()) {
            const auto net = nets.find(controllers.m_NodeID);
            const QString fileName = controllers.GetFileName();
            if (net != nets.end() && !fileName.isEmpty() &&
                (!services.isNetInList || services.isNetInList(net->second))) {
                const uint8_t netNumber = net->second;
                const uint8_t node = controllers.m_NodeAddress;
                const QString imagePath = doc.BuildPath(PATH_TARVIKS, fileName);
                const QString copyPath = doc.BuildPath(PATH_LAST_PROGRAMMED, fileName);
                const ECopy copy = LookForCopy(copyPath);
                CTKPageFile image;
                const auto held = rebuilt ? rebuilt->find(imagePath) : CRebuiltImages::iterator();
                image.KeepInMemory(rebuilt && held != rebuilt->end() ? &held->second : nullptr);
                if (copy == ECopy::Unknown) {
                    ReportUnprogrammed(netNumber, node, copyPath);
                    skipped = true;
                } else if (!image.OpenImage(imagePath, false, 0, 0, nullptr)) {
                    ReportUnprogrammed(netNumber, node, imagePath);
                    skipped = true;
                } else {
                    CopyGlobalSettings(image, globalSettings, controllers.m_OverwriteGlobalButtonSchedule,
                                       services.strInstallationName);
                    if (!image.SaveHeader(&image.m_file)) {
                        image.m_file.close();
                        AfxMessageBox(QString::asprintf("Unable to write %s", qUtf8Printable(imagePath)),
                                      MB_OK | MB_ICONEXCLAMATION);
                        skipped = true;
                    } else {
                        const int before = batch.Stored();
                        CGeneratedBytes read;
                        const bool generated =
                            copy == ECopy::Absent
                                ? image.GenerateNetworkData(uint8_t(netNumber * 10 + node), image.m_file,
                                                            sink, &read)
                                : image.GenerateChangedNetworkData(
                                      copyPath, uint8_t((netNumber & 0x0F) << 4 | (node & 0x0F)), sink,
                                      &read);
                        image.m_file.close();
                        // The queued bytes live on in the copy job; the image is not needed again.
                        if (rebuilt && held != rebuilt->end())
                            rebuilt->erase(held);
                        if (batch.Failed()) {
                            // Nothing is queued and every copy stays: the next programming sends the
                            // same bytes.
                            AfxMessageBox(QString::fromLatin1(kStoreError), MB_OK | MB_ICONEXCLAMATION);
                            stillToProgram();
                            return false;
                        }
                        if (!generated) {
                            ReportUnprogrammed(netNumber, node,
                                               copy == ECopy::Present ? copyPath : imagePath);
                            skipped = true;
                        } else if (copy == ECopy::Absent || batch.Stored() > before) {
                            // Commands that change the controller make its copy stale from the commit on.
                            // Only where the old copy differs is kept: holding every controller's copy
                            // would take fresh memory, page by page, for all of them at once.
                            CCopyPages old;
                            if (copy == ECopy::Present)
                                old = ComparePages(read.image, read.copy);
                            read.copy = QByteArray();
                            copies.push_back({imagePath, copyPath, copy == ECopy::Present, std::move(read),
                                              std::move(old)});
                        }
                    }
                }
            }
            if (single)
                break;
        }
        const QString copyFolder = doc.BuildPath(PATH_LAST_PROGRAMMED, QString());
        // The new copies are written under their temporary names before the commit, so that one wave
        // of syncs makes them durable together with the command files; they take their names only
        // after the rows are committed, and are recorded with the rows, so that a crash in between
        // still gives them their names at the next opening.
        const bool anySetAside =
            std::any_of(copies.begin(), copies.end(), [](const CCopyJob& job) { return job.present; });
        std::vector<bool> durable;
        bool committed = SetCopiesAside(copies);
        if (committed) {
            const std::vector<QString> aside = WriteCopiesAside(copies);
            committed = batch.Commit(aside, &durable, [&] { return !anySetAside || SyncFolder(copyFolder); });
        }
        if (!committed) {
            // Nothing is queued; a copy that went makes its controller's whole image go next time.
            DropCopiesSetAside(copies);
            AfxMessageBox(QString::fromLatin1(kStoreError), MB_OK | MB_ICONEXCLAMATION);
            stillToProgram();
            return false;
        }
        if (!copies.empty() && services.updateQueueCount)
            services.updateQueueCount();
        PutCopiesInPlace(copies, durable, *services.pQueue);
        if (skipped) {
            stillToProgram();
            return false;
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        stillToProgram();
        return false;
    }
    if (services.setDataToProgram)
        services.setDataToProgram(0);
    ResetProgramTarget();
    return true;
}

bool ForgetLastProgrammed(const CProgrammingServices& services, const std::vector<uint8_t>& nodeAddresses) {
    if (nodeAddresses.empty())
        return true;
    bool removed = true;
    try {
        const std::map<qint32, uint8_t> nets = ReadNetworks(services.strDatabaseFolder);
        CSetTarviks2 controllers;
        controllers.m_strFolder = services.strDatabaseFolder;
        controllers.Open();
        for (; !controllers.IsEOF(); controllers.MoveNext()) {
            const auto net = nets.find(controllers.m_NodeID);
            if (net == nets.end())
                continue;
            const uint8_t address = uint8_t((net->second & 0x0F) << 4 | (controllers.m_NodeAddress & 0x0F));
            const QString fileName = controllers.GetFileName();
            if (!fileName.isEmpty() &&
                std::find(nodeAddresses.begin(), nodeAddresses.end(), address) != nodeAddresses.end()) {
                const QString copy = services.pDoc->BuildPath(PATH_LAST_PROGRAMMED, fileName);
                removed = (QFile::remove(copy) || LookForCopy(copy) == ECopy::Absent) && removed;
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    // The removals must be on disk before the rows that needed them go.
    return SyncFolder(services.pDoc->BuildPath(PATH_LAST_PROGRAMMED, QString())) && removed;
}

CNetCommandQueue DocumentQueue(CCVDoc& doc) {
    return CNetCommandQueue(doc.m_setNetCommands, doc.m_nNetCommandCount,
                            doc.BuildPath(PATH_NET_COMMANDS, QString()));
}

CProgrammingServices DocumentProgrammingServices(CCVDoc& doc, CNetCommandQueue& queue) {
    CProgrammingServices services;
    services.pDoc = &doc;
    services.pQueue = &queue;
    services.strDatabaseFolder = doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
    services.strInstallationName = doc.m_strInstallationName;
    services.setDataToProgram = [&doc](int flag) { doc.SetDataToProgram(flag != 0); };
    services.pSmallestEE = &doc.m_nSmallestEE;
    services.pUsedPages = &doc.m_nUsedPages;
    services.setAccessEntryController = [](long id) { g_nAccessEntryControllerID = id; };
    services.recordUsedPages = [](int pages, bool everyImage) {
        CProgramSetting& settings = theApp.m_acbProgramSetting;
        if (everyImage) {
            settings.m_nUsedPages = pages;
            settings.m_bUsedPagesRecorded = true;
        } else if (settings.m_bUsedPagesRecorded) {
            settings.m_nUsedPages = std::max(settings.m_nUsedPages, pages);
        }
    };
    return services;
}

void RecoverNetCommands(CCVDoc& doc) {
    if (!doc.m_setNetCommands.IsOpen())
        return;
    CNetCommandQueue queue = DocumentQueue(doc);
    const CProgrammingServices services = DocumentProgrammingServices(doc, queue);
    const std::vector<uint8_t> lost = queue.Recover(
        [&services](const std::vector<uint8_t>& nodes) { return ForgetLastProgrammed(services, nodes); });
    if (!lost.empty())
        doc.SetDataToProgram(true);
}
