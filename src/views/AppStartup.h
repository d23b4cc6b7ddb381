// The start-up of corvane and the File commands, the part of the application object that shows
// windows; theApp keeps the state, this runs the steps that need the views.

#pragma once

#include "application/RunLedger.h"

#include <QString>
#include <QStringList>

struct CCommandLine;

// The application object's start-up and the document template's work that show windows: the main
// window, the start-up dialogs and the File commands. The application object (theApp) keeps the
// state; this is what of it needs the views.
class CAppStartup {
public:
    // Start-up from the program's arguments (without the program name); false ends the program.
    static bool InitInstance(const QStringList& arguments);
    // Ends what start-up built: the main window, the document and the single-instance socket.
    static void DestroyMainWindow();
    static bool OpenLastInstallation(CCommandLine& cmd);
    static void OnAppAbout();
    // File > New, File > Open and the recent-file entries (n from 0).
    static void OnFileNew();
    static void OnFileOpen();
    static bool OnOpenRecentFile(int n);
    // The document and its (hidden) main window, then the file.
    static bool OpenDocumentFile(const QString& path);
    static bool NewDocument();
    // An interactive start after a daylight-saving change while the program was closed: the time is
    // queued for every active network and the operator told.
    static void CheckDaylightSavingChange();
    // The one way a run is stopped before its end, from outside (a terminate signal) or by its time
    // limit: a scheduled run fails what it had not finished and says why, the dialogs of the moment
    // end, the main window closes as it does for the operator and the event loops end.
    static void StopRun(RunStop why);
};
