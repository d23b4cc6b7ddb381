// The installation-wide settings, kept in their own header-only image and copied into every
// controller's image before its programming is queued.

#pragma once

#include "memory_image/TKMemory.h"

#include <QString>
#include <cstdint>

// The installation-wide settings, kept once in the header of GlobalSettings.dat.
// Accessors: bGet true copies the field into the value, false writes the value into the header in
// memory. Byte fields travel as int (get widens without sign, set keeps the low 8 bits). An index
// outside its range does nothing.
class CTKGlobalSettingsMemory : public CTKMemory {
public:
    ~CTKGlobalSettingsMemory() override;

    void GetSetTransmitterFacilityCode(int* pValue, bool bGet);
    void GetSetSiteCode(int* pValue, bool bGet);
    void GetSetDirectoryStartsMiddle(int* pValue, bool bGet);
    void GetSetCardFacilityCode(int* pValue, int n, bool bGet); // n 1-4
    void GetSetTalkTime(int* pValue, bool bGet);
    void GetSetDirectoryCodeLength(int* pValue, bool bGet);
    void GetSetPbxDialingDigit(int* pValue, bool bGet);
    void GetSetPostKey(int* pValue, bool bGet);
    void GetSetDisplayBrightness(int* pValue, bool bGet);
    void GetSetDownlightTime(uint16_t* pOn, uint16_t* pOff, bool bGet);
    void GetSetBrightfobTransmitter(uint8_t* pRecord, int i, bool bGet); // 32 bytes, i 0-7
    void GetSetDoorSchedule(uint8_t* pValue, int i, bool bGet);          // i 0-15
    void GetSetHoliday(uint8_t* pRecord, int i, bool bGet);              // month, day; i 0-23
    void GetSetExpiringHoliday(uint8_t* pRecord, int i, bool bGet);      // month, day, year code
    // False when a longer text than the field holds was refused (the operator was told).
    bool GetSetPriorityAccessPassword(QString* pText, bool bGet);

    QString FormatHoliday(int i) const;
    QString FormatExpiringHoliday(int i) const;

    // Asks about every group changed since the last load or save; No puts the saved bytes back.
    // 1 when a change was kept (with bAsk false: when one was found, nothing asked or restored).
    int ConfirmChanges(bool bAsk);
};

// Copies the installation-wide fields of GlobalSettings.dat (at globalSettingsPath) into the header
// of a controller image. bOverwriteGlobalButtonSchedule is the flag of the controller being filled:
// when set, the image keeps its own button schedule. False (nothing copied) when the file cannot be
// loaded.
bool CopyGlobalSettings(CTKMemory& image, const QString& globalSettingsPath,
                        bool bOverwriteGlobalButtonSchedule, const QString& installationName);

// The button schedule of relay channel 1-4 as validation group 1 holds it; 0 for any other channel.
uint8_t GetDefaultButton(const CTKMemory& image, int channel);
