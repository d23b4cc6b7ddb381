// The program's one wiring point, called once before start-up by main and by the test programs.

#pragma once

// The one place where the program connects its folders: it installs the hosts through which the
// lower folders reach the higher ones (image, wire, document and frame hosts), the maker of
// progress windows, and registers every view and form class with the frame. corvane's main calls it
// once before start-up; the test programs call it too, so they run what the program runs.
void WireCorvane();
