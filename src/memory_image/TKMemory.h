// The settings header of a controller image, byte for byte as the controller holds it, with a
// saved copy that tells what changed.

#pragma once

#include "memory_image/ImageHost.h"
#include "memory_image/TKConstants.h"

#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QIODevice;
class IWriteRunSink;
struct CGeneratedBytes;

// Test mode (the main frame's F9): consistency and file messages of the image code are shown only
// while it is set. Input limits are reported always.
extern bool g_bReportMemoryErrors;

// The settings header, byte for byte as the controller holds it.
using mmStruct = std::array<uint8_t, TK_HEADER_SIZE>;

// The settings header of one controller image and the path of its file.
class CTKMemory {
public:
    CTKMemory() = default;
    virtual ~CTKMemory() = default;
    CTKMemory(const CTKMemory&) = delete;
    CTKMemory& operator=(const CTKMemory&) = delete;

    // Loads (create false) or creates (create true) the image at path. version points to three
    // characters (may be null on load). m_path is set first in every case.
    virtual bool OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                           const char* version);

    void InitHeader(uint8_t sizeCode, uint8_t nodeAddress, const char* version);

    // Stores the header into device at its position, or loads it from there. A load that finds
    // fewer than 2048 bytes, or a device shorter than the memory size its code names, leaves the
    // object unchanged and returns false.
    virtual bool Serialize(QIODevice& device, bool storing);

    // Writes the header at offset 0 of file (left open), or of m_path when file is null (opened
    // without creating or truncating it), and refreshes m_savedHeader.
    bool SaveHeader(QFile* file = nullptr);

    // Queues a write-memory command for every run of the whole image in file (network x 10 + node
    // as nodeNumber). False when the file cannot be read or a store fails; the rest is not queued.
    bool GenerateNetworkData(uint8_t nodeNumber, QFile& file, IWriteRunSink& sink,
                             CGeneratedBytes* read = nullptr);

    // The header as the file holds it (0x2E1 and 0x2E2 exchanged).
    QByteArray FileHeaderBytes() const;

    // Field helpers over the header in memory.
    uint8_t GetByte(int offset) const { return m_header[offset]; }
    void SetByte(int offset, uint8_t value) { m_header[offset] = value; }
    uint16_t GetWord(int offset) const;
    void SetWord(int offset, uint16_t value);
    QString GetText(int offset, int width = TK_TEXT_WIDTH) const;
    void SetText(int offset, const QString& text, int width = TK_TEXT_WIDTH);
    // Right-aligned fields (the passwords): the characters behind zero bytes of padding. The set
    // keeps the first width bytes of the text.
    QString GetRightAligned(int offset, int width) const;
    void SetRightAligned(int offset, const QString& text, int width);
    // The settings views' form: a set of a text longer than width shows refusal, changes nothing
    // and returns false.
    bool GetSetRightAligned(int offset, int width, const char* refusal, QString* pText, bool bGet);
    // Whether header and saved copy differ in [offset, offset + length).
    bool HeaderChanged(int offset, int length) const;
    // Puts the saved bytes of [offset, offset + length) back into the header.
    void RestoreSaved(int offset, int length);

    mmStruct m_header{};
    uint32_t m_memorySize = 0; // 0 until an image has been opened or created
    QString m_path;
    QString m_downloadPath;
    QFile m_downloadFile;
    mmStruct m_savedHeader{};

protected:
    // Shown only while memory errors are reported (test mode).
    static void ReportUnableToOpen(const QString& path);
};

// Writes the installation-wide settings file of a new installation: a header-only image (size code
// 0xFF, 2048 bytes) holding every default. Replaces path atomically.
bool WriteDefaultGlobalSettings(const QString& path);
