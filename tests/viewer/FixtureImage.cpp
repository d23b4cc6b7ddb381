// The small image every viewer test reads, built byte by byte, and event records written into it.
#include "FixtureImage.h"

void SetTestEvent(TestImageWriter& image, int page, int slot, const TestEvent& e) {
    const int v = (e.month << 20) | (e.day << 15) | (e.minuteOfDay << 4) | (e.seconds / 4);
    image.SetBytes(
        TestImageWriter::PageOffset(page) + 8 + 12 * slot,
        {e.type, e.year, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, e.d5, e.d6, e.d7, e.d8, e.m, e.c, 0});
}

TestImageWriter BuildFixtureImage() {
    TestImageWriter image(0x70, 14);
    image.Set(0x06, 0x01);
    image.Set(0x07, 0x31); // only the low four bits count
    image.Set(0x08, 77);
    image.Set(0x09, 0x02);
    image.Set(0x0A, 12);
    image.SetWord(0x0B, 4660);
    image.SetText(0x0E, "215", 3);
    image.SetBytes(0x12, {2, 3, 7, 12});
    image.Set(0x16, 2);
    image.SetWord(0x19, 167);
    image.SetBytes(0x1C, {10, 20, 30, 40});
    image.SetBytes(0x20, {0x80, 5, 0, 0, 0x00, 0x00, 0x00, 0x1F});
    image.SetBytes(0x28, {0x81, 9}); // a bank the module does not have
    image.SetWord(0xE0, 4);
    image.Set(0xEA, 60);
    image.Set(0xEE, 3);
    image.Set(0xEF, 11);
    image.Set(0xF0, 4);
    image.Set(0xF3, 2);
    image.SetText(0x160, QByteArray(2, '\0') + "908070", 8);
    image.SetText(0x168, QByteArray(2, '\0') + "123456", 8);
    image.Set(0x171, 2);

    // Relays A to D: byte 1, activation time, auto-open time zones.
    image.SetBytes(0x180, {0x80, 0x90, 0x00, 0x02, 0, 0, 0x12, 0x34});
    image.SetBytes(0x188, {0x00, 0x51, 0x01, 0x2C, 0, 0, 0x00, 0x0F});
    image.SetBytes(0x190, {0x00, 0xB4, 0x00, 0x00, 0, 0, 0xF0, 0x00});
    image.SetBytes(0x198, {0x00, 0xA7, 0xFF, 0xFF, 0, 0, 0x00, 0x00});

    // Remote devices 0 (never shown), 1, 3 and 7.
    image.SetBytes(0x300, {0x51, 2, 1});
    image.SetText(0x306, "Device zero", 24);
    image.SetBytes(0x300 + 30, {0x51, 2, 1});
    image.SetText(0x306 + 30, "Front gate", 24);
    image.SetBytes(0x300 + 90, {0x03, 9, 7});
    image.SetText(0x306 + 90, "", 24);
    image.SetBytes(0x300 + 210, {0x80, 5, 4});
    image.SetText(0x306 + 210, "Lobby phone", 24, '\0');

    // Validation groups 1 and 15.
    image.SetBytes(0x3F0 + 8, {1, 2, 3, 0, 15, 0x80, 0x23, 0x78});
    image.SetBytes(0x3F0 + 120, {0xFF, 0, 0, 0, 1, 0x40, 0x23, 0x78});

    // Door schedules 1, 2 and 15.
    image.Set(0x471, 0x00);
    image.Set(0x472, 0x05);
    image.Set(0x47F, 0xF0);

    // Non-expiring holidays: slots 3, 5 (not in use), 7 and 9 (a month past December).
    image.SetBytes(0x488 + 6, {12, 25});
    image.SetBytes(0x488 + 10, {0, 4});
    image.SetBytes(0x488 + 14, {1, 1});
    image.SetBytes(0x488 + 18, {13, 2});

    // Time zones 1 and 15.
    image.SetBytes(0x4B8 + 20, {0, 0x41, 0, 0, 8, 0, 17, 30, 0, 0, 0, 0, 12, 5, 12, 45});
    image.SetBytes(0x4B8 + 300, {0, 0x80, 0, 0, 23, 59, 0, 0});

    image.SetText(0x678, "Harbour View Caf\xE9|West", 24);
    image.SetText(0x690, "Lobby Controller", 24);
    image.SetText(0x6D8, "Front Door", 24);
    image.SetText(0x6D8 + 24, QByteArray(1, '\0') + "Ignored", 24);
    image.SetText(0x6D8 + 48, "Garage", 24);
    image.SetText(0x6D8 + 72, "", 24);
    image.SetText(0x738, "ATH0E0&D0S37=9F8&Q0L3", 24);
    image.SetText(0x738 + 24, "", 24, '\0');
    image.SetText(0x738 + 48, "ATH0", 24, '\0');

    // Expiring holidays: slots 0, 2 (not in use), 4 and 6 (a month past December).
    image.SetBytes(0x780, {7, 4, 35});
    image.SetBytes(0x786, {0, 5, 1});
    image.SetBytes(0x78C, {2, 29, 10});
    image.SetBytes(0x792, {15, 1, 0});
    image.SetText(0x7C8, "908070", 8, '\0');
    image.Set(0x7D0, 0x05);

    // Transmitter blocks: two pages, the second with its last ID below its first.
    image.SetChain(2, {3, 1}, 2);
    image.SetPage(3, 8, 0x01);
    image.SetPageWord(3, 9, 100);
    image.SetPageWord(3, 11, 104);
    image.SetPage(3, 13, 3);
    image.SetPage(3, 16, 0x50);
    image.SetPageWord(3, 76, 7);
    image.SetPageWord(3, 80, 12);
    image.SetPageWord(3, 84, 65535);
    image.SetPageWord(1, 9, 200);
    image.SetPageWord(1, 11, 199);
    image.SetPage(1, 13, 1);

    // Entry codes: one page.
    image.SetChain(4, {5}, 1);
    image.SetBytes(TestImageWriter::PageOffset(5) + 8, {0xC4, 0x43, 0x21, 0, 0, 0x05, 0x00, 0x03});
    image.SetBytes(TestImageWriter::PageOffset(5) + 16, {0x04, 0x11, 0, 0, 0, 0x01, 0x00, 0x09});
    image.SetBytes(TestImageWriter::PageOffset(5) + 24, {0x80, 0, 0, 0, 0, 0x1F, 0x00, 0x00});
    image.SetBytes(TestImageWriter::PageOffset(5) + 8 + 8 * 126,
                   {0xCF, 0x12, 0x34, 0x56, 0x78, 0x02, 0x02, 0x01});

    // Card blocks: one block of more IDs than a page can hold.
    image.SetChain(6, {7}, 1);
    image.SetPageWord(7, 9, 5000);
    image.SetPageWord(7, 11, 5600);
    image.SetPage(7, 13, 2);
    image.SetPage(7, 16, 0x80);
    image.SetPage(7, 74, 0x04);
    image.SetPageWord(7, 76, 1);
    image.SetPageWord(7, 76 + 2 * 473, 2);

    // Cardholders: two pages, a record not in use between those in use.
    image.SetChain(8, {9, 2}, 2);
    image.SetBytes(TestImageWriter::PageOffset(9) + 8, {0xC0, 1, 2, 0, 0, 0, 0, 0});
    image.SetBytes(TestImageWriter::PageOffset(9) + 16, {0x40, 1, 1, 1, 1, 0, 0, 0});
    image.SetBytes(TestImageWriter::PageOffset(9) + 24, {0x80, 0x13, 0x0F, 0x00, 0x07, 31, 12, 36});
    image.SetBytes(TestImageWriter::PageOffset(2) + 48, {0xC0, 0, 0, 0, 0, 1, 0, 0});

    // Telephone directory: the page count includes the display-message page, which is not read;
    // only the first four slots are examined.
    image.SetChain(14, {11, 12}, 2);
    auto entry = [&image](int page, int slot, int holder, int flags, int code, const QByteArray& phone,
                          const QByteArray& name) {
        const int at = 16 + 48 * slot;
        image.SetPageWord(page, at, holder);
        image.SetPage(page, at + 2, flags);
        image.SetPageWord(page, at + 10, code);
        image.SetPageText(page, at + 12, phone, 12);
        image.SetPageText(page, at + 24, name, 24);
    };
    entry(11, 0, 3, 0x80, 101, "1800555019 9", "Zoe Adams");
    entry(11, 1, 65535, 0xA0, 7, "555-0123", "adams");
    entry(11, 2, 5, 0x00, 8, "5551234", "Not in use");
    entry(11, 3, 3, 0x80, 9999, "(613)555-010", "Bob|Smith");
    entry(11, 5, 6, 0x80, 10, "5550000", "Past the maximum");
    entry(12, 0, 7, 0x80, 11, "5550001", "Display page");

    // Event log: its head's page count is ignored; two events of the same second keep chain order.
    image.SetChain(15, {13, 0}, 1);
    SetTestEvent(image, 13, 0, {3, 35, 12, 31, 23 * 60 + 59, 56, 0, 0, 0, 0, 0, 0});
    SetTestEvent(image, 13, 1, {4, 36, 1, 1, 0, 4, 0, 0, 0, 0, 0x12, 0});
    SetTestEvent(image, 13, 3, {9, 36, 3, 15, 10 * 60 + 30, 0, 0, 0, 0, 0, 1, 0x83});
    SetTestEvent(image, 13, 4, {14, 36, 3, 14, 8 * 60, 12, 0x1F, 0xFF, 0xFF, 0x32, 0x22, 0});
    SetTestEvent(image, 13, 5, {5, 36, 3, 14, 8 * 60 + 1, 0, 0, 0, 0, 0, 0x6D, 0});
    SetTestEvent(image, 13, 6, {13, 36, 3, 14, 9 * 60, 0, 0, 0, 0, 0, 0, 0});
    SetTestEvent(image, 13, 83, {12, 36, 2, 1, 60, 8, 0, 0, 0, 0, 0x03, 0});
    SetTestEvent(image, 0, 0, {11, 36, 3, 15, 10 * 60 + 30, 0, 0x00, 0x03, 0, 0, 0x00, 0});
    SetTestEvent(image, 0, 1, {7, 36, 2, 28, 17 * 60 + 5, 20, 0, 0, 0, 0, 0x72, 0});
    SetTestEvent(image, 0, 2, {2, 36, 2, 28, 17 * 60 + 5, 24, 0, 0, 0, 0, 9, 0});
    SetTestEvent(image, 0, 3, {4, 9, 6, 30, 12 * 60, 0, 0x12, 0x34, 0, 0, 0x46, 4});
    SetTestEvent(image, 0, 4, {9, 36, 4, 1, 0, 0, 0, 0, 0, 0, 5, 0x01});
    return image;
}
