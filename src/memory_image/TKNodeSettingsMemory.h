// One controller's own settings in its image, and the size of its event log.

#pragma once

#include "memory_image/TKPageFile.h"

#include <QString>
#include <cstdint>

// The settings of one controller and the size of its event log (chain 15). The image file stays
// open: changing the event-log size rebuilds the chain when the change is confirmed.
// Accessors: bGet true copies the field into the value, false writes the value into the header in
// memory. Byte fields travel as int (get widens without sign, set keeps the low 8 bits); nibble
// setters keep only the low 4 bits of the value, so a neighbouring nibble is never touched. An index
// outside its range does nothing.
class CTKNodeSettingsMemory : public CTKPageFile {
public:
    ~CTKNodeSettingsMemory() override;

    void GetSetAccessOutButtonOffset(int* pValue, bool bGet);
    void GetSetAccessOutFormat(int* pValue, bool bGet);
    void GetSetAccessOutMode(int* pValue, bool bGet);
    // False when the value was refused (the operator was told).
    bool GetSetAccessOutFacilityCode(int* pValue, bool bGet);
    void GetFirmwareVersion(QString* pText) const;
    void GetSetKeypadStrikes(int* pValue, bool bGet);
    void GetSetDoorAjarTime(int* pValue, bool bGet);
    // Setting 0 none, 1-4 = 6, 12, 24, 60 pages, 5 = every free page not already promised.
    // nUsedPages: the document's pages used since the last programming; pSmallestEE: the document's
    // smallest free-page figure, lowered when the log grows into it (both required: without them "Max"
    // would promise pages already taken). False when refused.
    bool GetSetEventLogSize(int* pSetting, bool bGet, int nUsedPages, int* pSmallestEE);
    void GetEventSlotCount(int* pValue) const;
    void GetSetIntegralRadioDirection(int* pValue, bool bGet);
    void GetSetAntiPassBackTime(int* pValue, bool bGet);
    void GetMemorySizeCode(int* pValue, bool bGet) const;
    bool GetSetProgrammingPassword(QString* pText, bool bGet);
    bool GetSetRemoteAccessPassword(QString* pText, bool bGet);
    void GetSetRS232Settings(uint8_t* pRecord, bool bGet); // 8 bytes
    void GetSetRS232Device(uint8_t* pRecord, bool bGet);   // byte 1 of an 8-byte record
    void GetSetRelayTimingMode(int* pValue, int r, bool bGet);
    void GetSetRelayTelephoneDigit(uint16_t* pValue, int r, bool bGet);
    void GetSetRelayOperation(int* pValue, int r, bool bGet);
    void GetSetRelayActivationTime(uint16_t* pValue, int r, bool bGet);
    void GetSetRelayTimeZone(uint16_t* pValue, int r, int j, bool bGet);
    void GetSetObstacleTransmitter(uint8_t* pRecord, int i, bool bGet); // 32 bytes, i 0-1
    void GetSetNetworkAddress(int* pValue, bool bGet);
    void GetSetRemoteDeviceName(QString* pText, int d, bool bGet); // d 0-7
    void GetSetName(QString* pText, int i, bool bGet);        // 0 installation, 1 controller, 4-7 channels
    void GetSetModemString(QString* pText, int i, bool bGet); // 0-1 init strings, 2 termination
    void GetSetPriorityAccessDoor(int* pValue, uint8_t mask, bool bGet);

    // Replaces chain 15 by a log of the setting's size. On failure the header still describes the
    // chain that is there: the old log when there was no room for the new one, else none.
    bool RecreateEventLog(int setting);
    void FreeEventLog();
    // Appends the pages of the setting to chain 15; on failure nothing stays allocated.
    bool AllocateEventLog(int setting);

    // Asks about every group changed since the last load or save; No puts the saved bytes back.
    // The event-log size is asked about even without bAsk. 1 when a change was kept.
    int ConfirmChanges(bool bAsk);

private:
    void GetSetTextField(int offset, QString* pText, bool bGet);
    void UpgradeModemString2();
    int EventLogPages(int setting) const;
    void SetEventLogHeader(int setting, int pages);
    // Frees the pages of chain 15 after the first keep and ends the chain there.
    void TruncateEventLog(int keep);
};
