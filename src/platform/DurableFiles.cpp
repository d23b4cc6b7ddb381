// Syncs only the files a step wrote and their folders, several at once so their waits overlap;
// never the whole file system, whose sync would wait for every other program on the disk.

#include "platform/DurableFiles.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// One sync waits mostly for the disk: a few in flight at once let it take them together.
constexpr size_t kSyncsInFlight = 16;

bool SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WriteAllBytes(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

void StartWriteBack(int fd) {
    // Only a hint: where the call is not supported, the sync does all the work later.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::vector<bool> SyncFiles(const std::vector<QString>& paths) {
    std::vector<char> done(paths.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            done[i] = SyncFile(paths[i]) ? 1 : 0;
    };
    std::vector<std::thread> helpers;
    const size_t count = std::min(kSyncsInFlight, paths.size());
    for (size_t i = 1; i < count; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return std::vector<bool>(done.begin(), done.end());
}

bool SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
