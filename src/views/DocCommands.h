// The document commands that need windows: Backup, Restore, Save As and Migrate.

#pragma once

// The document's commands that need windows: Backup, Restore, Save As and Migrate. The main window's
// menus and toolbar reach them; the scheduled backup run calls RunBackup.
class CDocCommands {
public:
    static void OnBackup();
    static void OnRestore();
    static void OnFileSaveAs();
    static void OnMigrate();
    // The scheduled run's backup step.
    static void RunBackup() { OnBackup(); }
    // Backup and Restore need right 2.
    static bool OnUpdateBackup();
    static bool OnUpdateRestore() { return OnUpdateBackup(); }
};
