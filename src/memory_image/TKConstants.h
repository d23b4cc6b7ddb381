// The geometry of a controller image and the byte map of its settings header, in one place.

#pragma once

#include <cstdint>

// Geometry and byte map of a controller memory image. Offsets are header offsets in memory
// (bytes 0x2E1 and 0x2E2 are exchanged in the file only). Multi-byte numbers are big-endian.

// Geometry
constexpr int TK_HEADER_SIZE = 2048; // bank 0, pages 0 and 1
constexpr int TK_PAGE_SIZE = 0x400;
constexpr int TK_BANK_SIZE = 0x8000;
constexpr int TK_PAGES_PER_BANK = 32;
constexpr int TK_BANK_COUNT = 16;    // entries of the page allocation table
constexpr int TK_LINKABLE_BANKS = 8; // a page pointer carries a 3-bit bank
constexpr int TK_HEADER_PAGES = 2;
constexpr int TK_TEXT_WIDTH = 24;                  // fixed text fields, blank padded
constexpr int TK_CONTROLLER_ADDRESS_BASE = 0x8000; // every bank sits at 0x8000-0xFFFF for the controller

// Size codes (header byte 0x02)
constexpr uint8_t TK_SIZE_512K = 0x30;
constexpr uint8_t TK_SIZE_256K = 0x40;
constexpr uint8_t TK_SIZE_128K = 0x50;
constexpr uint8_t TK_SIZE_64K = 0x60;
constexpr uint8_t TK_SIZE_16K = 0x70;
constexpr uint8_t TK_SIZE_HEADER_ONLY = 0xFF; // GlobalSettings.dat

constexpr uint32_t TK_MEMORY_512K = 0x80000;
constexpr uint32_t TK_MEMORY_256K = 0x40000;
constexpr uint32_t TK_MEMORY_128K = 0x20000;
constexpr uint32_t TK_MEMORY_64K = 0x10000;

// Memory size of a size code that an image can be created with; 0 for any other code.
constexpr uint32_t TKCreatableMemorySize(uint8_t code) {
    switch (code) {
    case TK_SIZE_512K:
        return TK_MEMORY_512K;
    case TK_SIZE_256K:
        return TK_MEMORY_256K;
    case TK_SIZE_128K:
        return TK_MEMORY_128K;
    case TK_SIZE_64K:
        return TK_MEMORY_64K;
    default:
        return 0;
    }
}

// Header byte map
constexpr int TK_OFS_SIGNATURE = 0x000; // 2 bytes
constexpr uint8_t TK_SIGNATURE_1 = 0x20;
constexpr uint8_t TK_SIGNATURE_2 = 0x55;
constexpr int TK_OFS_SIZE_CODE = 0x002;
constexpr int TK_OFS_ACCESS_OUT_BUTTON_OFFSET = 0x006;
constexpr int TK_OFS_ACCESS_OUT_FORMAT = 0x007;
constexpr int TK_OFS_ACCESS_OUT_FACILITY_LOW = 0x008;
constexpr int TK_OFS_ACCESS_OUT_MODE = 0x009;
constexpr int TK_OFS_TRANSMITTER_FACILITY = 0x00A;
constexpr int TK_OFS_SITE_CODE = 0x00B; // 16-bit
constexpr int TK_OFS_SYSTEM_SETUP = 0x00D;
constexpr int TK_OFS_FIRMWARE_VERSION = 0x00E; // 3 characters
constexpr int TK_OFS_KEYPAD_STRIKES = 0x011;
constexpr int TK_OFS_DEFAULT_BUTTONS = 0x012; // 4 bytes, channels A-D
constexpr int TK_OFS_ALARM_CUTOFF = 0x016;
constexpr int TK_OFS_DOOR_AJAR_TIME = 0x017;
constexpr int TK_OFS_EVENT_LOG_SIZE = 0x018; // elog
constexpr int TK_OFS_EVENT_SLOTS = 0x019;    // 16-bit, slots - 1
constexpr int TK_OFS_RADIO_ANTI_PASSBACK = 0x01B;
constexpr int TK_OFS_CARD_FACILITY_CODES = 0x01C; // 4 bytes
constexpr int TK_CARD_FACILITY_CODE_COUNT = 4;
constexpr int TK_OFS_PAT = 0x020; // 16 entries of 8 bytes
constexpr int TK_PAT_ENTRY_SIZE = 8;
constexpr int TK_PAT_BANK_ID = 0;         // 0x80 | bank for a bank that exists
constexpr int TK_PAT_FPC = 1;             // free page count
constexpr int TK_PAT_MAP = 4;             // 4 bytes, bit k of byte j = page 8j + k free
constexpr int TK_OFS_CHAIN_HEADS = 0x0A0; // 16 entries of 4 bytes
constexpr int TK_CHAIN_HEAD_SIZE = 4;
constexpr int TK_HEAD_BANK = 0;                  // bb: 0x80 | bank of the first page
constexpr int TK_HEAD_PAGE = 1;                  // flink
constexpr int TK_HEAD_PAGE_COUNT = 2;            // pc
constexpr int TK_OFS_DIRECTORY_CAPACITY = 0x0E0; // 16-bit
constexpr int TK_OFS_DIRECTORY_IN_USE = 0x0E2;   // 16-bit
constexpr int TK_OFS_DIRECTORY_FIRST = 0x0E4;    // controller address, 3 bytes
constexpr int TK_OFS_DIRECTORY_MIDDLE = 0x0E7;   // controller address, 3 bytes
constexpr int TK_OFS_TALK_TIME = 0x0EA;
constexpr int TK_OFS_DISPLAY_MESSAGES = 0x0EB; // controller address, 3 bytes
constexpr int TK_OFS_DIRECTORY_CODE_LENGTH = 0x0EE;
constexpr int TK_OFS_PBX_DIGIT = 0x0EF;
constexpr int TK_OFS_POSTAL_KEY_CHANNEL = 0x0F0;
constexpr int TK_OFS_ACCESS_OUT_FACILITY = 0x0F1; // 16-bit
constexpr int TK_OFS_DISPLAY_BRIGHTNESS = 0x0F3;
constexpr int TK_OFS_DOWNLIGHT_TIMES = 0x140; // 32 bytes
constexpr int TK_DOWNLIGHT_SIZE = 32;
constexpr int TK_OFS_PROGRAMMING_PASSWORD = 0x160;   // 8 bytes, right-aligned
constexpr int TK_OFS_REMOTE_ACCESS_PASSWORD = 0x168; // 8 bytes, right-aligned
constexpr int TK_CONTROLLER_PASSWORD_SIZE = 8;
constexpr int TK_OFS_RS232 = 0x170; // 8 bytes, byte 1 = device
constexpr int TK_RS232_SIZE = 8;
constexpr uint8_t TK_RS232_MODEM = 2;
constexpr int TK_OFS_RELAYS = 0x180; // 4 records of 8 bytes
constexpr int TK_RELAY_SIZE = 8;
constexpr int TK_RELAY_COUNT = 4;
constexpr int TK_OFS_OBSTACLE_TRANSMITTERS = 0x1A0;  // 2 records of 32 bytes
constexpr int TK_OFS_BRIGHTFOB_TRANSMITTERS = 0x1E0; // 8 records of 32 bytes
constexpr int TK_TRANSMITTER_SIZE = 32;
constexpr int TK_OBSTACLE_COUNT = 2;
constexpr int TK_BRIGHTFOB_COUNT = 8;
constexpr int TK_TRANSMITTER_NAME = 8;   // name bytes 8-31 of a transmitter record
constexpr int TK_OFS_OWN_RECORD = 0x2E0; // 32 bytes
constexpr int TK_OFS_NETWORK_ADDRESS_COPY = 0x2E1;
constexpr int TK_OFS_NETWORK_ADDRESS = 0x2E2;
constexpr int TK_OWN_RECORD_NAME = 8;        // blanks in bytes 8-31
constexpr int TK_OFS_REMOTE_DEVICES = 0x300; // 8 records of 30 bytes
constexpr int TK_REMOTE_DEVICE_SIZE = 30;
constexpr int TK_REMOTE_DEVICE_NAME = 6;
constexpr int TK_REMOTE_DEVICE_COUNT = 8;
constexpr int TK_OFS_VALIDATION_GROUPS = 0x3F0; // 16 records of 8 bytes
constexpr int TK_VALIDATION_GROUP_SIZE = 8;
constexpr int TK_VALIDATION_GROUP_COUNT = 16;
constexpr int TK_GROUP_BUTTONS = 6;          // bytes 6-7 of a validation group: its button schedule
constexpr int TK_OFS_DOOR_SCHEDULES = 0x470; // 16 bytes
constexpr int TK_DOOR_SCHEDULE_COUNT = 16;
constexpr int TK_OFS_HOLIDAYS = 0x488; // 24 x (month, day)
constexpr int TK_HOLIDAY_COUNT = 24;   // of each kind
constexpr int TK_HOLIDAY_SIZE = 2;
constexpr int TK_OFS_TIME_ZONES = 0x4B8; // 16 records of 20 bytes
constexpr int TK_TIME_ZONE_SIZE = 20;
constexpr int TK_TIME_ZONE_COUNT = 16;
constexpr int TK_OFS_NAMES = 0x678; // 8 text fields
constexpr int TK_NAME_COUNT = 8;
constexpr int TK_NAME_INSTALLATION = 0;
constexpr int TK_NAME_CONTROLLER = 1;
constexpr int TK_NAME_CHANNEL_A = 4;
constexpr int TK_OFS_MODEM_STRINGS = 0x738; // 3 text fields
constexpr int TK_MODEM_STRING_COUNT = 3;
constexpr int TK_OFS_EXPIRING_HOLIDAYS = 0x780; // 24 x (month, day, year code)
constexpr int TK_EXPIRING_HOLIDAY_SIZE = 3;
constexpr int TK_OFS_PRIORITY_PASSWORD = 0x7C8; // 6 bytes, right-aligned
constexpr int TK_PRIORITY_PASSWORD_SIZE = 6;
constexpr int TK_OFS_PRIORITY_DOORS = 0x7CE;

constexpr const char* TK_SHIPPED_CONTROLLER_PASSWORD = "908070";
// The modem strings of a new image; controllers of older programs were set up with the obsolete
// second string, which is replaced wherever it is found.
constexpr const char* TK_MODEM_STRINGS[TK_MODEM_STRING_COUNT] = {"ATH0E0&D0S37=9F8&Q0L3", "ATS0=0Q0N0&W0Z",
                                                                 "ATH0"};
constexpr const char* TK_OBSOLETE_MODEM_STRING_2 = "ATS0=0Q0&W0Z";

// Chain types in use; the other head entries stay empty.
constexpr int TK_CHAIN_TRANSMITTERS = 2;
constexpr int TK_CHAIN_ENTRY_CODES = 4;
constexpr int TK_CHAIN_CARDS = 6;
constexpr int TK_CHAIN_CARDHOLDERS = 8;
constexpr int TK_CHAIN_DIRECTORY = 14;
constexpr int TK_CHAIN_EVENT_LOG = 15;
constexpr int TK_CHAIN_COUNT = 16;

constexpr int TKChainHeadOffset(int type) {
    return TK_OFS_CHAIN_HEADS + TK_CHAIN_HEAD_SIZE * type;
}

// Page pointers and the header of a linked page
constexpr uint8_t TK_POINTER_VALID = 0x80; // bit 7 of byte 0; clear = no next page
constexpr uint8_t TK_POINTER_BANK_MASK = 0x07;
constexpr int TK_PAGE_NEXT = 0;       // 2 bytes
constexpr int TK_PAGE_FREE_SLOTS = 2; // 0x7F on a new page
constexpr int TK_PAGE_PREVIOUS = 4;   // bank, page of the previous page
constexpr int TK_PAGE_RECORDS = 8;
constexpr uint8_t TK_NEW_PAGE_SLOTS = 0x7F;

// Telephone directory pages
constexpr int TK_DIRECTORY_ENTRIES_PER_PAGE = 21;

// Event log
constexpr int TK_EVENT_RECORD_SIZE = 12;
constexpr int TK_EVENTS_PER_PAGE = 84;
