// A test installation on disk: its folders, databases, global settings file, the document over it,
// its queue and programming services, filled to a given size; and controllers with their new images
// for tests that build one by hand.

#pragma once

#include "InstallationRows.h"
#include "application/CVDoc.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/SetNetCommands.h"
#include "memory_image/TKConstants.h"

#include <QTemporaryDir>
#include <memory>

class CSetTarviks2;

// A new, empty image of controller net/node at path, as a learned controller has it.
bool NewControllerImage(const QString& path, int net, int node, uint8_t sizeCode = TK_SIZE_128K,
                        const char* version = "1.0");

// The controller's row through set and its new image in the document's controller folder; a row
// without a file name is given ControllerFileName. Answers the row's key, 0 when the image could not
// be made.
long AddController(const CCVDoc& doc, CSetTarviks2& set, CControllerRow row, uint8_t sizeCode = TK_SIZE_128K);

class CTestInstallation {
public:
    // The installation in folder, or in a scratch folder of its own when none is given: its
    // folders, databases with the controller password, and default global settings.
    explicit CTestInstallation(const QString& name, const QString& folder = QString(),
                               const QString& controllerPassword = QStringLiteral("1234"));
    virtual ~CTestInstallation();
    CTestInstallation(const CTestInstallation&) = delete;
    CTestInstallation& operator=(const CTestInstallation&) = delete;

    QString Folder() const { return m_doc.m_strInstallationFolder; }
    QString Database() const;
    QString ImagePath(const QString& fileName) const;

    // The controller rows and the event log, then, through the global recordsets (opened here and
    // closed with the installation), the media and the directory, whose build the document
    // prepares as an open installation's does.
    void Fill(const CInstallationCounts& counts, const CRowStyle& style = {});

    CCVDoc m_doc;
    CSetNetCommands m_queueSet;
    int m_nQueued = 0;
    std::unique_ptr<CNetCommandQueue> m_queue;
    CProgrammingServices m_services;

private:
    QTemporaryDir m_scratch;
    int m_nSmallest = 0;
    int m_nUsed = 0;
    bool m_bRecordsetsOpen = false;
    bool m_bDirectoryHooks = false;
};
