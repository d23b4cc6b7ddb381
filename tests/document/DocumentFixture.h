// The document tests' program folder with the generated template and installations made from it,
// and the windows and wire around the document as a test scripts them.
#pragma once

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramFiles.h"
#include "application/ProgramImageHost.h"
#include "communication/NetStates.h"
#include "communication/WireHost.h"
#include "support/Files.h"
#include "support/SavedInstallationState.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// A program folder with the generated template, and installations made from it.
// The windows around the document, as a test scripts them.
struct TestDocumentHost : IDocumentHost {
    std::function<bool(bool, bool)> goOffline;
    std::function<bool(QString&)> askName;
    std::function<void()> showNetworkStatus;
    std::function<void()> clearSendModel;
    std::function<void(uint8_t, uint8_t, bool, int)> addSendModelNode;
    bool GoOfflinePrompt(bool ask, bool resetView) override {
        return !goOffline || goOffline(ask, resetView);
    }
    bool AskNewInstallationName(QString& name) override { return askName && askName(name); }
    void ShowNetworkStatus() override {
        if (showNetworkStatus)
            showNetworkStatus();
    }
    void ClearSendModel() override {
        if (clearSendModel)
            clearSendModel();
    }
    void AddSendModelNode(uint8_t net, uint8_t node, bool accessEntry, int state) override {
        if (addSendModelNode)
            addSendModelNode(net, node, accessEntry, state);
    }
};

// The wire with no send model above the document: no node is known, and the open installation's
// queue says what waits for a node.
struct DocumentWireHost : IWireHost {
    bool HasNodeCommand(uint8_t net, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->HasNodeCommand(net, node);
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(m_settings.Home() + QStringLiteral("/Installations"));
        theApp.m_strProgramFolder = m_settings.Home();
        ASSERT_TRUE(EnsureNewInstallationTemplate(m_settings.Home(), QStringLiteral("908070")));
    }

    void TearDown() override {
        if (m_doc.m_bInstallationOpen)
            m_doc.OnCloseDocument();
    }

    // A new installation named name in the program's Installations folder; answers its file.
    QString MakeInstallation(const QString& name) {
        const QString folder = Home() + QStringLiteral("/Installations/") + name;
        EXPECT_TRUE(
            WriteEmptyInstallation(folder, name + QStringLiteral(".cvi"), name, QStringLiteral("908070")));
        return folder + QLatin1Char('/') + name + QStringLiteral(".cvi");
    }

    static QString Database(const QString& cvi, const QString& file) {
        return QFileInfo(cvi).absolutePath() + QStringLiteral("/Database/") + file;
    }

    QString Home() const { return m_settings.Home(); }

    CSavedInstallationState m_savedState;
    TempSettings m_settings;
    TestDocumentHost m_host;
    CScopedHost<IDocumentHost> m_hostScope{&m_host};
    CProgramImageHost m_imageHost;
    CScopedHost<IImageHost> m_imageHostScope{&m_imageHost};
    DocumentWireHost m_wireHost;
    CScopedHost<IWireHost> m_wireHostScope{&m_wireHost};
    // Without a window only the document's flag is set.
    IDataChangedHost m_dataChangedHost;
    CScopedHost<IDataChangedHost> m_dataChangedHostScope{&m_dataChangedHost};
    CCVDoc m_doc;
};
