// The pages of a controller image: the allocator and the walking and linking of chains, on which
// every chain view stands.

#pragma once

#include "memory_image/ImageFile.h"
#include "memory_image/TKMemory.h"

#include <QStringList>
#include <array>
#include <cstring>

// The pages of an image file: page allocator, chain walking and linking. The file stays open
// between OpenImage and the caller's close. While it is open the header in memory is the authority
// for the page allocation table and the chain heads; the file's header is stale until SaveHeader.
// Operations work at the current file position and leave it where their callers expect it.
class CTKPageFile : public CTKMemory {
public:
    CTKPageFile() = default;
    ~CTKPageFile() override;

    bool OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                   const char* version) override;
    // From the next OpenImage on, the image is read once and worked on in memory; the pages that
    // changed reach the file at SaveHeader(&m_file) or when it closes. For short-lived views only:
    // nothing else may write the file while one is open.
    // With shared, views of one image opened one after another read the file once between them.
    void KeepInMemory(CImageBytes* shared = nullptr) {
        m_bInMemory = true;
        m_shared = shared;
    }

    // At a two-byte page pointer: moves to the page it names. False at the end of a chain (the
    // position stays at the pointer) or when the pointer leaves the memory.
    bool NextPage();
    // Moves to the first page of chain type; false when the chain has no pages.
    bool SeekChainHead(int type);
    // Takes the lowest free page of the lowest bank and stamps it. pageHeader receives bytes 0-6 of
    // the stamp (byte 7 is left alone).
    bool GetNewPage(uint8_t* pageHeader, int& page);
    // Returns the page at the current position to the allocator and zeroes it.
    void FreePage();
    // Frees every page of the chain whose head entry lies at header offset headOffset. The head is
    // read from the file's header, so call it right after OpenImage or SaveHeader.
    void FreeChain(int headOffset);
    // Links a new page at the end of chain type and leaves the position at its first record byte.
    // False, with nothing changed, when no page is free.
    bool AppendPage(int type);
    // Queues a write-memory command for every run of bytes in which the open image differs from the
    // last programmed copy at copyPath. False when the copy cannot be opened (nothing queued) or a
    // store fails (the runs before it are queued).
    bool GenerateChangedNetworkData(const QString& copyPath, uint8_t nodeAddress, IWriteRunSink& sink,
                                    CGeneratedBytes* read = nullptr);
    // Whether one of the next 60 byte pairs from the current positions differs; positions are kept.
    static bool DiffersWithin60(QFile& image, QFile& copy);
    // Free pages that can be handed out; checks the allocation table against the chains.
    int GetFreePageCount();
    // Frees the chain in the image of every controller; images that cannot be opened are skipped.
    void FreeChainInAllImages(const QStringList& imagePaths, int headOffset);
    void FreeChainInAllImages(int headOffset) {
        FreeChainInAllImages(ImageHost().ControllerImagePaths(), headOffset);
    }

    int GetTotalPages() const { return int(m_memorySize / TK_PAGE_SIZE); }
    int GetChainPageCount(int type) const { return m_header[TKChainHeadOffset(type) + TK_HEAD_PAGE_COUNT]; }
    // Whether the chain head at this header offset still holds the bytes an index was built from.
    // Asked at every lookup of a rebuild, so a fixed-size compare the compiler keeps inline.
    bool ChainHeadHolds(int offset, const std::array<uint8_t, TK_CHAIN_HEAD_SIZE>& held) const {
        return std::memcmp(m_header.data() + offset, held.data(), TK_CHAIN_HEAD_SIZE) == 0;
    }
    static int PageOfOffset(qint64 offset) { return int((offset % TK_BANK_SIZE) / TK_PAGE_SIZE); }
    static int BankOfOffset(qint64 offset) { return int(offset / TK_BANK_SIZE); }
    static qint64 PageOffset(int bank, int page) {
        return qint64(bank) * TK_BANK_SIZE + qint64(page) * TK_PAGE_SIZE;
    }

    // Raw access at the current position; false on a file error.
    bool Seek(qint64 offset) { return m_file.seek(offset); }
    qint64 Position() const { return m_file.pos(); }
    bool ReadBytes(void* data, qint64 length);
    bool WriteBytes(const void* data, qint64 length);

    CImageFile m_file;

private:
    bool m_bInMemory = false;
    CImageBytes* m_shared = nullptr;
    // Where each chain's last page was after the last AppendPage, and the head it had then, so that
    // the next append need not walk the chain. Used only while the head is unchanged and the page
    // still ends the chain; forgotten when a page is freed or another image is opened.
    struct Tail {
        qint64 offset = -1;
        uint8_t head[TK_CHAIN_HEAD_SIZE] = {};
    };
    std::array<Tail, TK_CHAIN_COUNT> m_tails;
    void ForgetTails() { m_tails.fill(Tail{}); }
    // The cached last page of chain type when it still ends the chain, with the position there.
    bool SeekCachedTail(int type, const uint8_t* head);
    // Moves to the page a pointer or chain head names; false when it lies beyond the memory.
    bool SeekPage(int bank, int page);
    bool PageFileError(const char* text = "File Error");
    void ReportOutOfRange(qint64 position);
};
