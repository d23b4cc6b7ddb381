// Creates, loads and saves the settings header of an image; a save writes the header only and never
// creates or truncates the file. Also the default global settings of a new installation.

#include "memory_image/TKMemory.h"

#include "memory_image/ImageFile.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <unistd.h>

// Consulted in this file by ReportUnableToOpen alone. The write failure in SaveHeader and the
// refusal in GetSetRightAligned are shown whatever its value.
bool g_bReportMemoryErrors = false;

namespace {

// Swapping twice gives the first order back, so one routine serves both directions: Serialize
// applies it to the bytes just read, FileHeaderBytes to the copy about to be written. m_header
// itself stays in memory order.
void ExchangeNetworkAddressBytes(uint8_t* header) {
    std::swap(header[TK_OFS_NETWORK_ADDRESS_COPY], header[TK_OFS_NETWORK_ADDRESS]);
}

void PutBlanks(uint8_t* field, int width) {
    std::memset(field, ' ', width);
}
} // namespace

QString IImageHost::DefaultControllerPassword() {
    return QString::fromLatin1(TK_SHIPPED_CONTROLLER_PASSWORD);
}

void CTKMemory::ReportUnableToOpen(const QString& path) {
    if (g_bReportMemoryErrors)
        AfxMessageBox(QString::asprintf("Unable to open %s", qUtf8Printable(path)));
}

// A load reads only the header and closes the file again. A creation builds the header with
// InitHeader, writes it and fills the rest of the memory size with zeros. Both refresh
// m_savedHeader only on success.
bool CTKMemory::OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                          const char* version) {
    m_path = path;
    if (!create) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        if (!Serialize(file, false))
            return false;
        // Serialize may have replaced the size code or the second modem string in m_header.
        // Copying afterwards keeps those replacements from showing up as changes in HeaderChanged.
        m_savedHeader = m_header;
        return true;
    }

    // Without a memory size the new file's length would be undefined.
    const uint32_t memorySize = TKCreatableMemorySize(sizeCode);
    if (memorySize == 0)
        return false;

    // An image holds the controller's passwords: its owner's alone, before any byte is written.
    QFile file(path);
    // The permissions given to open count only for a file it creates. setPermissions also narrows
    // a file that already existed and kept its wider mode.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        ReportUnableToOpen(path);
        return false;
    }
    InitHeader(sizeCode, nodeAddress, version);
    bool ok = Serialize(file, true);
    const QByteArray zeros(TK_BANK_SIZE, '\0');
    // The header already fills the first 2048 bytes, so only the remainder is written, at most one
    // bank at a time, with the last chunk cut to what is left. A short write clears ok and ends
    // the loop.
    for (qint64 left = qint64(m_memorySize) - TK_HEADER_SIZE; ok && left > 0;) {
        const qint64 chunk = std::min<qint64>(left, zeros.size());
        ok = file.write(zeros.constData(), chunk) == chunk;
        left -= chunk;
    }
    // QFile buffers its writes, so a full disk may show only here; flushing before close lets the
    // failure reach ok.
    ok = ok && file.flush();
    file.close();
    if (!ok) {
        ReportUnableToOpen(path);
        return false;
    }
    m_savedHeader = m_header;
    return true;
}

// Sets defaults in m_header only; m_savedHeader and the file are untouched. A size code that is
// neither creatable nor header-only leaves m_memorySize as it was. A version, when given, must
// have three characters; with null its bytes stay zero.
void CTKMemory::InitHeader(uint8_t sizeCode, uint8_t nodeAddress, const char* version) {
    if (const uint32_t size = TKCreatableMemorySize(sizeCode))
        m_memorySize = size;
    else if (sizeCode == TK_SIZE_HEADER_ONLY)
        m_memorySize = TK_HEADER_SIZE;

    uint8_t* h = m_header.data();
    m_header.fill(0);
    h[TK_OFS_SIGNATURE] = TK_SIGNATURE_1;
    h[TK_OFS_SIGNATURE + 1] = TK_SIGNATURE_2;
    h[TK_OFS_SIZE_CODE] = sizeCode;
    if (version) {
        for (int i = 0; i < 3; ++i)
            h[TK_OFS_FIRMWARE_VERSION + i] = uint8_t(version[i]);
    }
    const uint8_t buttons[4] = {2, 3, 7, 8};
    std::memcpy(h + TK_OFS_DEFAULT_BUTTONS, buttons, 4);
    h[TK_OFS_ALARM_CUTOFF] = 2;

    // Pages 0 and 1 of bank 0 hold this header.
    const int banks = int(TKCreatableMemorySize(sizeCode) / TK_BANK_SIZE);
    // A size code without a creatable size gives zero banks, and the table stays all zero.
    for (int b = 0; b < banks; ++b) {
        uint8_t* entry = h + TK_OFS_PAT + TK_PAT_ENTRY_SIZE * b;
        // The top bit is set beside the bank number, so bank 3 is entered as 0x83.
        entry[TK_PAT_BANK_ID] = uint8_t(0x80 | b);
        entry[TK_PAT_FPC] = uint8_t(b == 0 ? TK_PAGES_PER_BANK - TK_HEADER_PAGES : TK_PAGES_PER_BANK);
        // A 1 bit in the map is a free page. Bank 0 gets 0xFC in its first map byte, which clears
        // the bits of pages 0 and 1, in step with the free count lowered by TK_HEADER_PAGES above.
        // Count and map must agree.
        std::memset(entry + TK_PAT_MAP, 0xFF, 4);
        if (b == 0)
            entry[TK_PAT_MAP] = 0xFC;
    }

    h[TK_OFS_TALK_TIME] = 60;
    h[TK_OFS_DIRECTORY_CODE_LENGTH] = 3;

    const QString password = ImageHost().DefaultControllerPassword();
    SetRightAligned(TK_OFS_PROGRAMMING_PASSWORD, password, TK_CONTROLLER_PASSWORD_SIZE);
    SetRightAligned(TK_OFS_REMOTE_ACCESS_PASSWORD, password, TK_CONTROLLER_PASSWORD_SIZE);
    SetRightAligned(TK_OFS_PRIORITY_PASSWORD, password, TK_PRIORITY_PASSWORD_SIZE);

    h[TK_OFS_RS232 + 1] = TK_RS232_MODEM;

    h[TK_OFS_RELAYS + 1] = 0x90;                 // A: digit 9, Control
    h[TK_OFS_RELAYS + TK_RELAY_SIZE + 1] = 0x50; // B: digit 5, Control
    // The time is a word in bytes 2 and 3, high byte first. Byte 2 is still zero from the fill, so
    // setting byte 3 alone gives 2.
    for (int r = 0; r < TK_RELAY_COUNT; ++r)
        h[TK_OFS_RELAYS + TK_RELAY_SIZE * r + 3] = 2; // activation time 2

    for (int i = 0; i < TK_OBSTACLE_COUNT; ++i)
        PutBlanks(h + TK_OFS_OBSTACLE_TRANSMITTERS + TK_TRANSMITTER_SIZE * i + TK_TRANSMITTER_NAME,
                  TK_TEXT_WIDTH);
    for (int i = 0; i < TK_BRIGHTFOB_COUNT; ++i)
        PutBlanks(h + TK_OFS_BRIGHTFOB_TRANSMITTERS + TK_TRANSMITTER_SIZE * i + TK_TRANSMITTER_NAME,
                  TK_TEXT_WIDTH);

    // Only the low four bits are kept: 0x12 is stored as 2.
    h[TK_OFS_NETWORK_ADDRESS] = nodeAddress & 0x0F;
    PutBlanks(h + TK_OFS_OWN_RECORD + TK_OWN_RECORD_NAME, TK_TEXT_WIDTH);

    for (int d = 0; d < TK_REMOTE_DEVICE_COUNT; ++d)
        PutBlanks(h + TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * d + TK_REMOTE_DEVICE_NAME,
                  TK_TEXT_WIDTH);
    h[TK_OFS_REMOTE_DEVICES + 2] = 4; // device 0 controls the buttons
    h[TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * 7] = 0x80;
    h[TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * 7 + 1] = 5; // Phone

    // The same four default buttons as above, packed two to a byte: 2 and 3 as 0x23, 7 and 8 as
    // 0x78.
    for (int g = 0; g < TK_VALIDATION_GROUP_COUNT; ++g) {
        h[TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g + TK_GROUP_BUTTONS] = 0x23;
        h[TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g + TK_GROUP_BUTTONS + 1] = 0x78;
    }

    // Names without a default still pass through SetText, because a text field is padded with
    // blanks, not with the zeros of the fill. Name 4 becomes "Channel A", name 7 "Channel D".
    for (int n = 0; n < TK_NAME_COUNT; ++n) {
        const QString name =
            n >= TK_NAME_CHANNEL_A ? QStringLiteral("Channel %1").arg(QChar('A' + n - 4)) : QString();
        SetText(TK_OFS_NAMES + TK_TEXT_WIDTH * n, name);
    }
    for (int m = 0; m < TK_MODEM_STRING_COUNT; ++m)
        SetText(TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH * m, QString::fromLatin1(TK_MODEM_STRINGS[m]));
}

// A load works on a local header and size and assigns them to the members only after the last
// check, which is what leaves the object unchanged on failure.
bool CTKMemory::Serialize(QIODevice& device, bool storing) {
    if (storing)
        return device.write(FileHeaderBytes()) == TK_HEADER_SIZE;

    mmStruct header;
    if (device.read(reinterpret_cast<char*>(header.data()), TK_HEADER_SIZE) != TK_HEADER_SIZE)
        return false;
    ExchangeNetworkAddressBytes(header.data());

    uint32_t memorySize = m_memorySize;
    const uint8_t code = header[TK_OFS_SIZE_CODE];
    if (const uint32_t size = TKCreatableMemorySize(code)) {
        memorySize = size;
    } else if (code == TK_SIZE_HEADER_ONLY) {
        memorySize = TK_HEADER_SIZE;
    } else {
        // An unknown code is relabelled as 128K in the header. A memory size the object already
        // had is kept; only a size of 0 is filled in.
        header[TK_OFS_SIZE_CODE] = TK_SIZE_128K;
        if (memorySize == 0)
            memorySize = TK_MEMORY_128K; // the size the header now names
    }
    // A sequential device cannot tell its length, so only a random-access one is checked against
    // the memory size.
    if (!device.isSequential() && device.size() < qint64(memorySize))
        return false;

    const QByteArray obsolete = FixedCp1252(QString::fromLatin1(TK_OBSOLETE_MODEM_STRING_2), TK_TEXT_WIDTH);
    uint8_t* modem2 = header.data() + TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH;
    // The whole padded field is compared, so a string that merely begins with the old text is
    // kept.
    if (std::memcmp(modem2, obsolete.constData(), TK_TEXT_WIDTH) == 0) {
        const QByteArray current = FixedCp1252(QString::fromLatin1(TK_MODEM_STRINGS[1]), TK_TEXT_WIDTH);
        std::memcpy(modem2, current.constData(), TK_TEXT_WIDTH);
    }

    m_header = header;
    m_memorySize = memorySize;
    return true;
}

// With a caller's file, failures are only returned; with the object's own path they are also shown
// to the operator.
bool CTKMemory::SaveHeader(QFile* file) {
    if (file) {
        if (!file->seek(0) || !Serialize(*file, true) || !file->flush())
            return false;
        // An image worked on in memory reaches its file here.
        if (auto* image = dynamic_cast<CImageFile*>(file); image && !image->Commit())
            return false;
    } else {
        // Only the header is rewritten: the file must exist and keep its pages.
        // A change that does not reach the file is said whether or not in test mode.
        QFile own(m_path);
        bool ok =
            own.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && Serialize(own, true) && own.flush();
        // flush only hands the bytes to the operating system; fsync waits for the disk. It needs
        // the open handle and so comes before close.
        if (own.isOpen())
            ok = ok && ::fsync(own.handle()) == 0;
        own.close();
        if (!ok) {
            AfxMessageBox(QString::asprintf("Unable to write %s", qUtf8Printable(m_path)),
                          MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Reached only after a successful write, so after a failed save the changes still count as
    // unsaved.
    m_savedHeader = m_header;
    return true;
}

QByteArray CTKMemory::FileHeaderBytes() const {
    QByteArray bytes(reinterpret_cast<const char*>(m_header.data()), TK_HEADER_SIZE);
    ExchangeNetworkAddressBytes(reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// Words are stored high byte first: 0x01, 0x2C reads as 300.
uint16_t CTKMemory::GetWord(int offset) const {
    return uint16_t((m_header[offset] << 8) | m_header[offset + 1]);
}

void CTKMemory::SetWord(int offset, uint16_t value) {
    m_header[offset] = uint8_t(value >> 8);
    m_header[offset + 1] = uint8_t(value);
}

QString CTKMemory::GetText(int offset, int width) const {
    return FromCp1252(reinterpret_cast<const char*>(m_header.data() + offset), width);
}

void CTKMemory::SetText(int offset, const QString& text, int width) {
    const QByteArray bytes = FixedCp1252(text, width);
    std::memcpy(m_header.data() + offset, bytes.constData(), width);
}

// Skips the leading zeros and stops at the next zero or the field's end. Five zeros followed by
// "ABC" in an 8-byte field give "ABC"; a field of zeros gives an empty text.
QString CTKMemory::GetRightAligned(int offset, int width) const {
    const uint8_t* field = m_header.data() + offset;
    int first = 0;
    while (first < width && field[first] == 0)
        ++first;
    int end = first;
    while (end < width && field[end] != 0)
        ++end;
    return FromCp1252(reinterpret_cast<const char*>(field + first), end - first);
}

// The field is cleared first so that a shorter text leaves no characters of a longer one. "ABC" in
// an 8-byte field lands in bytes 5 to 7.
void CTKMemory::SetRightAligned(int offset, const QString& text, int width) {
    const QByteArray bytes = ToCp1252(text).left(width);
    uint8_t* field = m_header.data() + offset;
    std::memset(field, 0, width);
    std::memcpy(field + width - bytes.size(), bytes.constData(), bytes.size());
}

// The length is measured after conversion to code page 1252, because the field holds bytes of that
// encoding.
bool CTKMemory::GetSetRightAligned(int offset, int width, const char* refusal, QString* pText, bool bGet) {
    if (bGet) {
        *pText = GetRightAligned(offset, width);
        return true;
    }
    if (ToCp1252(*pText).size() > width) {
        AfxMessageBox(QString::fromLatin1(refusal), MB_OK | MB_ICONERROR);
        return false;
    }
    SetRightAligned(offset, *pText, width);
    return true;
}

bool CTKMemory::HeaderChanged(int offset, int length) const {
    return std::memcmp(m_header.data() + offset, m_savedHeader.data() + offset, length) != 0;
}

void CTKMemory::RestoreSaved(int offset, int length) {
    std::memcpy(m_header.data() + offset, m_savedHeader.data() + offset, length);
}

// QSaveFile writes to a temporary file that commit renames over path. Each early return drops the
// temporary and leaves an existing settings file as it was. Permissions are narrowed before the
// passwords are written.
bool WriteDefaultGlobalSettings(const QString& path) {
    CTKMemory settings;
    settings.InitHeader(TK_SIZE_HEADER_ONLY, 0, nullptr);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (!settings.Serialize(file, true))
        return false;
    return file.commit();
}
