// The program's one wiring point, called once before start-up by main and by the test programs.

#pragma once

// The one place where the program connects its folders: it installs the hosts through which the
// lower folders reach the higher ones (the engine's and the views' hosts, made in their folders,
// and the frame host), the maker of progress windows, and registers every view and form class
// with the frame. corvane's main calls it once before start-up.
void WireCorvane();
