// An installation programmed once, so a test sees which bytes of which image an edit changes.
#pragma once

// The installation the setup forms' tests start from: controllers A1 and A2 of 128 KB, programmed
// once with the queue emptied, as if everything had been sent. A test then edits through a form,
// programs again and compares the files byte by byte.

#include "InstallationBuilder.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTarviks2.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKPageFile.h"
#include "support/SetupScope.h"

#include <map>
#include <string>

// Offset -> byte.
using ByteMap = std::map<int, int>;

// The offsets where after differs from before, with after's byte.
inline ByteMap Diff(const QByteArray& before, const QByteArray& after) {
    ByteMap diff;
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        const int b = i < before.size() ? uint8_t(before[i]) : -1;
        const int a = i < after.size() ? uint8_t(after[i]) : -1;
        if (a != b)
            diff[i] = a;
    }
    return diff;
}

inline std::string Show(const ByteMap& map) {
    std::string text;
    for (const auto& [offset, value] : map)
        text += QString::asprintf("%04X=%02X ", offset, value).toStdString();
    return text;
}

class ProgrammedInstallationTest : public DocumentTest {
public:
    CScopedProgramSetup m_programSetup{CScopedProgramSetup::KeepDocumentHost};
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay Street"))));
        m_a1 = AddController(1, QStringLiteral("Front door"));
        m_a2 = AddController(2, QStringLiteral("Gate"));
        Program();
    }
    void TearDown() override {
        theApp.m_operator = COperator();
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    long AddController(int node, const QString& relayA) {
        const long id = ::AddController(m_doc, g_setTarviks2,
                                        {.nodeId = 1, .net = 1, .node = uint8_t(node), .relays = {relayA}});
        EXPECT_NE(id, 0);
        return id;
    }

    // Program's off-line half: rebuild, queue what changed; the queue is then emptied as if sent.
    void Program() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        const CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
        m_doc.SetDataToProgram(true);
        ASSERT_TRUE(ProgramControllers(services, 0));
        ASSERT_TRUE(queue.ClearNetCommands());
    }

    QString GlobalPath() const { return m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat")); }
    QString ImagePath(int node) const {
        return m_doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik1%d.dat", node));
    }
    QString CopyPath(int node) const {
        return m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik1%d.dat", node));
    }

    std::vector<bool> ResetFlags() const {
        std::vector<bool> flags;
        CSetTarviks2& set = g_setTarviks2;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
            flags.push_back(set.m_ResetAfterProgram);
        return flags;
    }
    void ClearResetFlags() const {
        CSetTarviks2& set = g_setTarviks2;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            set.m_ResetAfterProgram = false;
            set.Update();
        }
    }

    long m_a1 = 0;
    long m_a2 = 0;
};
