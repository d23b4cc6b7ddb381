// Services of the open installation to the forms: its folders, the data-to-program flag, the pages
// used, and the comparison of a downloaded memory with the controller's image.

#include "application/CVDoc.h"

#include "application/CVApp.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/TKPageFile.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>

namespace {
// Bytes a downloaded memory may hold differently from the image without being a difference.
constexpr int kCompareSkipFirst = 0x5F8;
constexpr int kCompareSkipLast = 0x677;
constexpr qint64 kCompareLimit = 65536;

void ShowFileError() {
    AfxMessageBox(QStringLiteral("File Error"), MB_ICONEXCLAMATION);
}
} // namespace

void CCVDoc::CreateInstallationFolders() {
    static const char* const folders[] = {"NetCommands", "Tarviks", "Last Programmed On Net", "Event Logs",
                                          "Database"};
    for (const char* folder : folders) {
        const QString path = BuildPath(PATH_INSTALLATION, QString::fromLatin1(folder));
        // A folder there in another spelling of case is the same folder.
        if (!path.isEmpty() && !QFileInfo::exists(CDatabaseFile::ResolveCase(path)))
            QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

bool CCVDoc::Serialize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(QString::asprintf("Unable to open %s", qUtf8Printable(path)), MB_ICONEXCLAMATION);
        return false;
    }
    const QFileInfo info(path);
    m_strFileTitle = info.completeBaseName();
    m_strInstallationFolder = info.absolutePath();
    return true;
}

void CCVDoc::SetDataToProgram(bool flag) {
    m_bDataToProgram = flag;
    WriteDataToProgramKey();
    emit DataToProgramChanged(flag);
}

int CCVDoc::AddUsedPages(int delta) {
    m_nUsedPages += delta;
    if (m_nUsedPages < 0)
        m_nUsedPages = 0;
    return m_nUsedPages;
}

int CCVDoc::GetLargestUsedPages() {
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    if (settings.m_bUsedPagesRecorded)
        return settings.m_nUsedPages;
    // No rebuild since the start: the images on disk tell, so a restart does not skip the check.
    int largest = 0;
    for (const QString& path : ControllerImagePaths()) {
        CTKPageFile image;
        if (image.OpenImage(path, false, 0, 0, nullptr))
            largest = std::max(largest, image.GetTotalPages() - image.GetFreePageCount());
    }
    return largest;
}

QString CCVDoc::GetDownloadFileName(uint8_t net, uint8_t node) const {
    return BuildPath(PATH_TARVIKS, QString::asprintf("TKIIDownload%d%d.cvm", net, node));
}

bool CCVDoc::CompareDownloadedImage(const QString& imagePath, int* difference) {
    *difference = 0;
    if (imagePath.isEmpty())
        return false;
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = image.size();
    if (length <= 0)
        return false;
    const QByteArray imageBytes = image.read(length);
    if (imageBytes.size() != length) {
        ShowFileError();
        return false;
    }

    QFile& download = m_nodeSettings.m_downloadFile;
    if (download.isOpen())
        download.close();
    download.setFileName(m_nodeSettings.m_downloadPath);
    if (m_nodeSettings.m_downloadPath.isEmpty() || !download.open(QIODevice::ReadOnly))
        return false;
    // Images larger than 64 KB are compared over their first 65,535 bytes only.
    const qint64 count = length > kCompareLimit ? kCompareLimit - 1 : length;
    const QByteArray downloaded = download.read(count);
    const bool readError = downloaded.isEmpty() && download.error() != QFileDevice::NoError;
    download.close();
    if (readError) {
        ShowFileError();
        return false;
    }

    // A downloaded memory shorter than the image differs where it ends.
    int result = COMPARE_EQUAL;
    for (qint64 i = 0; i < count; ++i) {
        if (i >= kCompareSkipFirst && i <= kCompareSkipLast)
            continue;
        if (i >= downloaded.size() || downloaded[i] != imageBytes[i]) {
            result = int(i);
            break;
        }
    }
    *difference = result;
    return true;
}

QString CCVDoc::GetEntryRelaysText(QString& text) {
    const CSetPhoneEntries2& set = g_setPhoneEntries2;
    const bool subsets[4] = {set.m_SubsetA, set.m_SubsetB, set.m_SubsetC, set.m_SubsetD};
    int count = 0;
    for (bool s : subsets)
        count += s ? 1 : 0;
    text.clear();
    if (count == 4) {
        text = QStringLiteral("All");
    } else if (count == 0) {
        text = QStringLiteral("None");
    } else {
        for (int i = 0; i < 4; ++i) {
            if (!subsets[i])
                continue;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += QChar(u'A' + i);
        }
    }
    return text;
}

uint8_t CCVDoc::CountSetBits(const uint8_t* b0, const uint8_t* b1, const uint8_t* b2, const uint8_t* b3) {
    const uint32_t value = uint32_t(*b0) << 24 | uint32_t(*b1) << 16 | uint32_t(*b2) << 8 | *b3;
    return uint8_t(std::popcount(value));
}
