// Making the program's send model, link and modem, and the hosts that hand them and the open
// installation to the folders below; the wiring point and the tests above the engine use it.
#include "engine/EngineHosts.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "application/ProgramImageHost.h"
#include "application/ProgrammingData.h"
#include "communication/WireHost.h"
#include "database/EventHost.h"
#include "engine/CommEngine.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/Codec1252.h"

namespace {

// The wire asks the send model about nodes and the document about its queue.
class CProgramWireHost : public IWireHost {
public:
    explicit CProgramWireHost(CNet& sendModel) : m_sendModel(sendModel) {}
    bool NodeExists(uint8_t net, uint8_t node) override { return m_sendModel.NodeExists(net, node); }
    bool HasNodeCommand(uint8_t net, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->HasNodeCommand(net, node);
    }
    void BeforeStoreCommand(uint8_t nodeAddress) override { m_sendModel.BeforeStoreCommand(nodeAddress); }
    void SetCommErrorText(const QString& text) override {
        if (g_pCommEngine)
            g_pCommEngine->SetErrorText(text);
    }

private:
    CNet& m_sendModel;
};

// The modem link dials with the program settings' modems and dialling rules.
class CProgramModemHost : public IModemHost {
public:
    const CDialingSettings& DialingSettings() override { return theApp.m_acbProgramSetting.m_dialing; }
    bool IsUnattendedRun() override { return g_bAutoUpdate || g_bAutoTimeSet; }
    // A call that ended fails the connection attempt the engine is making.
    void OnCallDisconnected() override {
        if (g_pCommEngine)
            g_pCommEngine->m_bConnectFailed = true;
    }
};

// Event texts read obstacle names from the open installation's images; a dial-in asks the send
// model for Priority Access.
class CProgramEventHost : public IEventHost {
public:
    explicit CProgramEventHost(CNet& sendModel) : m_sendModel(sendModel) {}
    std::optional<QString> ObstacleTransmitterName(const QString& fileName, int index) override {
        CCVDoc* doc = GetOpenDoc();
        if (!doc || index < 0 || index > 1)
            return std::nullopt;
        const QString path = doc->BuildPath(PATH_TARVIKS, fileName);
        CTKNodeSettingsMemory image;
        if (path.isEmpty() || !image.OpenImage(path, false, 0, 0, nullptr))
            return std::nullopt;
        uint8_t record[32] = {};
        image.GetSetObstacleTransmitter(record, index, true);
        return FromCp1252(reinterpret_cast<const char*>(record) + 8, 24);
    }
    void CommandPriorityAccess(uint8_t net) override { m_sendModel.CommandPriorityAccess(net); }

private:
    CNet& m_sendModel;
};

} // namespace

struct CEngineHosts::Hosts {
    explicit Hosts(CNet& sendModel) : wire(sendModel), event(sendModel) {}
    CProgramImageHost image;
    CProgramWireHost wire;
    CProgramEventHost event;
    CProgramModemHost modem;
};

CEngineHosts::CEngineHosts() : m_hosts(std::make_unique<Hosts>(m_sendModel)) {
    m_sendModel.m_fnQueue = []() -> std::optional<CNetCommandQueue> {
        CCVDoc* doc = GetOpenDoc();
        // A closed installation has no queue to hand out.
        if (!doc || !doc->m_setNetCommands.IsOpen())
            return std::nullopt;
        return DocumentQueue(*doc);
    };
    m_sendModel.m_fnShowNetworkStatus = [] { DocumentHost().ShowNetworkStatus(); };
    // Only the networks the communication form lists are served.
    m_sendModel.m_fnIsNetInList = [](uint8_t net) {
        return !g_pCommEngine || g_pCommEngine->IsNetInList(net);
    };
}

CEngineHosts::~CEngineHosts() = default;

void CEngineHosts::Install() {
    CHostSlot<IImageHost>::Install(&m_hosts->image);
    CHostSlot<IWireHost>::Install(&m_hosts->wire);
    CHostSlot<IEventHost>::Install(&m_hosts->event);
    CHostSlot<IModemHost>::Install(&m_hosts->modem);
    g_pNet = &m_sendModel;
    g_pSerialComm = &m_serialComm;
    g_pModem = &m_modem;
}
