// The viewer tests' fixture image and the event records written into its event-log pages.
#pragma once

#include "ImageWriter.h"

// A small image (type 0x70, 14 pages) with every chain the viewer reads and a varied header.
TestImageWriter BuildFixtureImage();

// Writes an event record into an event-log page slot.
struct TestEvent {
    int type = 0;
    int year = 0; // minus 1990
    int month = 0;
    int day = 0;
    int minuteOfDay = 0;
    int seconds = 0;
    int d5 = 0, d6 = 0, d7 = 0, d8 = 0;
    int m = 0;
    int c = 0;
};
void SetTestEvent(TestImageWriter& image, int page, int slot, const TestEvent& event);
