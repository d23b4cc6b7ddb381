// The installation of the system report's tests: two networks with a controller each, settings
// that differ between them, and passwords that must stay out of the report.
#pragma once

#include "InstallationRows.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/IniFile.h"

#include <cstring>

// An installation for the settings report: network A active with controller A1, network B not
// active with controller B3, every other network row removed; settings that differ between the two
// controllers, two operators, and passwords that must never reach the report.
class ReportTest : public DocumentTest {
protected:
    // The order matters: the installation is opened first because the steps after it edit the open
    // recordsets and the loaded settings. A failed ASSERT in a helper ends only that helper, but
    // gtest then skips the test body.
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Harbour View"))));
        WriteOperators();
        FillNetworks();
        FillGlobalSettings();
        // The third label is left blank on purpose, so the report has to deal with a gap between
        // filled ones.
        m_doc.m_astrUserTypeLabel = {QStringLiteral("Unit"), QStringLiteral("Vehicle"), QString(),
                                     QStringLiteral("Locker")};
        // Blank relay names differ too: A1 lacks only the third, while B3 has only the first.
        AddController(
            1, 1, QStringLiteral("Lobby"),
            {QStringLiteral("Front Door"), QStringLiteral("Lift"), QString(), QStringLiteral("Gate")});
        AddController(2, 3, QStringLiteral("Garage"),
                      {QStringLiteral("Ramp"), QString(), QString(), QString()});
    }

    // Goes to the program's home folder, not the installation's, since operators are not tied to
    // one installation. Sections 0 and 3 are written and nothing for 1 and 2, and Guest gets no
    // rights keys. The passwords are words used nowhere else in the fixture, so a search of the
    // report for them is conclusive.
    void WriteOperators() {
        CIniFile ini(Home() + QStringLiteral("/Operators.ini"));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Operator 0"), QStringLiteral("Name"),
                                    QStringLiteral("Mara Quinn")));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Operator 0"), QStringLiteral("Password"),
                                    QStringLiteral("opsecret")));
        ASSERT_TRUE(
            ini.WriteInt(QStringLiteral("Operator 0"), QStringLiteral("Work with Cardholders and Media"), 1));
        ASSERT_TRUE(
            ini.WriteInt(QStringLiteral("Operator 0"), QStringLiteral("Monitor and Control doors"), 1));
        ASSERT_TRUE(
            ini.WriteString(QStringLiteral("Operator 3"), QStringLiteral("Name"), QStringLiteral("Guest")));
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Operator 3"), QStringLiteral("Password"),
                                    QStringLiteral("guestpw")));
    }

    // Works on the rows that the open installation already has. The branches only edit or delete;
    // the single MoveNext at the end of the loop advances past a deleted row just as past an
    // updated one.
    void FillNetworks() {
        CSetTKNetworks& set = g_setTKNetworks;
        set.MoveFirst();
        while (!set.IsEOF()) {
            if (set.m_Net > 2) {
                set.Delete();
            } else if (set.m_Net == 1) {
                set.Edit();
                set.m_NodeName = QStringLiteral("Main Site");
                set.m_Active = true;
                set.m_Password = QStringLiteral("netsecret");
                set.m_DaylightSavings = true;
                // Negative, so that the sign has to survive into the report.
                set.m_HoursOffset = -2;
                set.m_ConnectUsing = 1;
                set.m_CountryAndAreaCode = true;
                set.m_AreaCode = QStringLiteral("604");
                set.m_PhoneNo = QStringLiteral("5550100");
                set.Update();
            } else {
                // Reached by network 2 alone. The active flag is not touched here, so network B is
                // inactive because its row came that way from the new installation.
                set.Edit();
                set.m_Password = QStringLiteral("netsecret");
                set.m_ConnectUsing = 0;
                set.Update();
            }
            set.MoveNext();
        }
        // Reads the rows again, so the deleted networks are gone from the set that the report
        // walks through.
        set.Requery();
    }

    // The settings are loaded first so that the changes are laid over the file's contents. The
    // GetSet calls take a pointer and store the value when the last argument is false, which is
    // why one variable can serve for many settings.
    void FillGlobalSettings() {
        ASSERT_TRUE(m_doc.LoadSaveGlobalSettings(true, false));
        CTKGlobalSettingsMemory& g = m_doc.m_globalSettings;
        QString password = QStringLiteral("246813");
        g.GetSetPriorityAccessPassword(&password, false);
        int value = 2;
        g.GetSetDisplayBrightness(&value, false);
        value = 45;
        g.GetSetTalkTime(&value, false);
        value = 3;
        g.GetSetPostKey(&value, false);
        value = 1;
        g.GetSetDirectoryStartsMiddle(&value, false);
        value = 77;
        g.GetSetSiteCode(&value, false);
        value = 12;
        g.GetSetTransmitterFacilityCode(&value, false);
        for (int n = 1; n <= 4; ++n) {
            // Gives 11, 21, 31 and 41, so a value reported under the wrong number stands out.
            value = 10 * n + 1;
            g.GetSetCardFacilityCode(&value, n, false);
        }
        // Minutes since midnight: 19:05 is 1145 and 06:30 is 390. The on time is later than the
        // off time, so the period runs over midnight.
        uint16_t on = 19 * 60 + 5, off = 6 * 60 + 30;
        g.GetSetDownlightTime(&on, &off, false);
        // 40000 is above 32767 and would turn negative if it were handled as a signed 16-bit
        // number.
        int id = 40000, facility = 5;
        QString name = QStringLiteral("Caretaker");
        m_doc.GetSetBrightfobTransmitter(&id, &facility, &name, 2, false);
        int day = 25, month = 12;
        m_doc.GetSetHoliday(&day, &month, 0, false);
        int year = 27; // two digits, as the holiday page takes it
        day = 4;
        month = 7;
        m_doc.GetSetExpiringHoliday(&day, &month, &year, 1, false);
        // Group 1: door schedule 2, zones 1-4, timed anti-pass-back; group 15 untimed.
        const uint8_t group1[6] = {2, 1, 2, 3, 4, 0x40};
        // Entry 0 comes first in the table, so group 1 starts one group size after the table's
        // offset. Group 15 and the time zone below are placed in the same way.
        for (int i = 0; i < 6; ++i)
            g.SetByte(TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE + i, group1[i]);
        g.SetByte(TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * 15, 9);
        // Zone 1: closed on Sunday and holidays, two periods.
        const uint8_t zone1[12] = {0, 0x81, 0, 0, 8, 0, 12, 30, 13, 15, 17, 45};
        for (int i = 0; i < 12; ++i)
            g.SetByte(TK_OFS_TIME_ZONES + TK_TIME_ZONE_SIZE + i, zone1[i]);
        for (int channel = 1; channel <= 4; ++channel) {
            int button = channel;
            m_doc.GetSetButtonSchedule(channel, &button, 1, false);
        }
        // Comes after the last change to the image so that the file holds them all. The group
        // names are kept apart from the image and need their own save below.
        ASSERT_TRUE(g.SaveHeader());
        m_doc.m_astrValidationGroupName[1] = QStringLiteral("Residents");
        m_doc.SaveValidationGroupNames();
    }

    // A controller lives in two places, a database row and an image file, tied together by the
    // file name. Most values are worked out from the network number, so the two controllers differ
    // and a report that mixes them up is caught.
    void AddController(uint8_t net, uint8_t node, const QString& name, const std::array<QString, 4>& relays) {
        CSetTarviks2& set = g_setTarviks2;
        const QString file = ControllerFileName(net, node);
        // The door schedules are bit masks: network 1 gets 0x0003 and 0x0002, network 2 gets
        // 0x0001 and 0.
        AddControllerRow(
            set, {.nodeId = net, // the new installation's network rows have NodeID = Net
                  .net = net,
                  .node = node,
                  .name = name,
                  .relays = relays,
                  .doorSchedules = {qint16(0x0001 | (net == 1 ? 0x0002 : 0)), qint16(net == 1 ? 0x0002 : 0)},
                  .accessEntry = net == 1,
                  .fileName = file});
        set.Requery();

        CTKNodeSettingsMemory image;
        // The address holds the network in the high four bits and the node in the low four: 0x11
        // for A1, 0x23 for B3.
        ASSERT_TRUE(image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, file), true, TK_SIZE_128K,
                                    uint8_t(net << 4 | node), "1.0"));
        int value = net;
        image.GetSetAntiPassBackTime(&value, false);
        value = 3 + net;
        image.GetSetKeypadStrikes(&value, false);
        value = net - 1;
        image.GetSetIntegralRadioDirection(&value, false);
        value = 10 * net;
        image.GetSetDoorAjarTime(&value, false);
        image.SetByte(TK_OFS_RS232 + 1, uint8_t(net));
        QString text = QStringLiteral("ATZ");
        image.GetSetModemString(&text, 0, false);
        value = net;
        image.GetSetAccessOutMode(&value, false);
        value = 250 + net;
        image.GetSetAccessOutFacilityCode(&value, false);
        value = net == 1;
        image.GetSetAccessOutButtonOffset(&value, false);
        // The same passwords go into both images, so neither may turn up in any part of the
        // report.
        QString secret = QStringLiteral("4321");
        image.GetSetRemoteAccessPassword(&secret, false);
        secret = QStringLiteral("8765");
        image.GetSetProgrammingPassword(&secret, false);
        for (int r = 0; r < 4; ++r) {
            // Network 1 gets 1, 2, 0, 1 and network 2 gets 2, 0, 1, 2, so each controller shows
            // all three operations.
            value = (r + net) % 3;
            image.GetSetRelayOperation(&value, r, false);
            // Gives 5, 10, 15, 20 for network 1 and 10, 20, 30, 40 for network 2.
            uint16_t time = uint16_t(5 * (r + 1) * net);
            image.GetSetRelayActivationTime(&time, r, false);
            uint16_t zone = uint16_t(r + 1);
            image.GetSetRelayTimeZone(&zone, r, 0, false);
            value = r % 2;
            image.GetSetRelayTimingMode(&value, r, false);
        }
        for (int r = 0; r < 4; ++r) {
            // The shift binds tighter than the mask, so this picks bit r. With 0x05 relays 0 and 2
            // are on, with 0x02 only relay 1. The setter takes the door as a single bit, not as an
            // index.
            value = (net == 1 ? 0x05 : 0x02) >> r & 1;
            image.GetSetPriorityAccessDoor(&value, uint8_t(1 << r), false);
        }
        // The raw bytes go to entry 1 of the device table, the same entry that the name is given
        // to below by its index.
        const int device = TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE;
        image.SetByte(device, uint8_t(0x50 | net));
        image.SetByte(device + 1, 1);
        image.SetByte(device + 2, uint8_t(net));
        text = QStringLiteral("Side Reader");
        image.GetSetRemoteDeviceName(&text, 1, false);
        if (net == 1) {
            // The rest of the array is zero, which ends the name: the copy takes the seven letters
            // of Barrier without a terminator.
            uint8_t obstacle[TK_TRANSMITTER_SIZE] = {0x80 | 0x10 | 3, 0x01, 0x02};
            std::memcpy(obstacle + TK_TRANSMITTER_NAME, "Barrier", 7);
            image.GetSetObstacleTransmitter(obstacle, 1, false);
        }
        // The image is a local object, so its changes have to be written before the function
        // returns.
        ASSERT_TRUE(image.SaveHeader());
    }
};
