// The main window of corvane: the left column of menu form and communication control form, and the
// right pane. Every change of view goes through SetLeftPane and SetRightPane.

#pragma once

#include "platform/WindowMessage.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <functional>

class CCVDoc;
class CCommControlForm;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;

// The main window: a left column with the menu form above the communication control form, and the
// right pane beside it. Every change of view goes through SetLeftPane and SetRightPane.
class CMainFrame : public QMainWindow, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CMainFrame(CCVDoc* document, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CCVDoc* GetActiveDocument() const { return m_pDocument; }

    // Replaces the left menu form by a new form of the class.
    void SetLeftPane(const QString& viewClass);
    // Replaces the right pane by a new view of the class, sends it the message when not 0, then shows
    // the title of the number.
    void SetRightPane(int title, const QString& viewClass, unsigned int message = 0, WPARAM wParam = 0,
                      LPARAM lParam = 0);
    // The window title: installation name and the view title of the number.
    void SetPaneTitle(int title);
    // Presses the view button of the command and releases the others.
    void UpdateViewButtons(int command);

    // The view of a pane: (0,0) the left menu form, (1,0) the communication control form, (0,1) the
    // right pane; nullptr for any other pair.
    QWidget* GetPane(int row, int column) const;
    // Each pane view that has an update (CUpdatableView) runs it.
    void UpdateAllViews();
    CCommControlForm* GetCommForm() const { return m_pCommForm; }
    // The view that gets commands the frame does not handle.
    QWidget* GetActiveView() const { return m_pActiveView; }

    // The action of a command, or nullptr.
    QAction* CommandAction(int command) const { return m_actions.value(command); }
    // Carries out a command as the menu and keys do: a disabled command does nothing. A command the
    // frame does not have goes to the active view. False when nobody carried it out.
    bool OnCommand(int command);
    // Enables the commands that need a right by the logged-in operator's rights.
    void UpdateCommandUI();

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    static QString ViewTitle(int title);

    // The clock pane's text for a time: " 9:05  PM ", "12:30  AM ".
    static QString ClockText(const QTime& time);
    // Updates the clock pane and runs the daylight-saving watch (the status bar's timer and idle time).
    void OnUpdateClock();
    // Puts the clock pane after the key-state panes and starts the status bar's 10-second timer.
    void AddClockIndicator();
    // The notification-area icon while the installation has data to program.
    void AddTrayIcon();
    void RemoveTrayIcon();
    bool IsTrayIconShown() const { return m_bTrayIcon; }
    QSystemTrayIcon* TrayIcon() const { return m_pTrayIcon; }
    // Shows the drop-down menu of toolbar button 106, 108 or 110 below the button.
    void ShowDropDownMenu(int command);
    QMenu* DropDownMenu(int command) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QToolButton* ToolButton(int command) const;

    void OnViewMenu();
    void OnViewNetwork();
    void OnViewMonitor();
    void OnViewMedia();
    void OnViewCardholderSets();
    void OnViewEventLog();
    void OnViewGlobalSettings();
    void OnViewReports();
    void OnTestMode();
    void OnBackupWarning();
    void OnSetInstallationTime();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSaveAs();
    void OnSetup();
    void OnBackup();
    void OnRestore();
    void OnMigrate();
    void OnPriorityAccess();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCreateClient();
    void KeepCommFormWhole();
    // The frame's document becomes the active one.
    void RegisterActiveDocument();
    void CreateCommands();
    QAction* AddCommand(int command, const QString& text, void (CMainFrame::*handler)());
    // Shows a view pair of a view command; nothing happens while one of its views is not available.
    void ShowViews(int command, const QString& left, const QString& right, int firstTitle, int title);
    void CloseView(QWidget* view);
    void FillRecentFiles(QMenu* fileMenu);
    void CreateBars();
    QMenu* CreateSetupMenu();
    QMenu* CreatePopup(const QString& name, const QList<QPair<int, QString>>& items);
    void UpdatePopup(QMenu* menu);
    // Compares each active network's daylight-saving state with the stored one and sets the time of
    // the installation again when one changed.
    void WatchDaylightSaving();

    CCVDoc* m_pDocument;
    QSplitter* m_wndSplitter = nullptr;
    QSplitter* m_wndColumnSplitter = nullptr;
    QWidget* m_pLeftView = nullptr;
    QScrollArea* m_pLeftHolder = nullptr;
    CCommControlForm* m_pCommForm = nullptr;
    QWidget* m_pRightView = nullptr;
    QScrollArea* m_pRightHolder = nullptr;
    QWidget* m_pActiveView = nullptr;
    QHash<int, QAction*> m_actions;
    QAction* m_pRecentSeparator = nullptr;
    QList<QAction*> m_recentActions;
    QToolBar* m_wndToolBar = nullptr;
    QLabel* m_wndClock = nullptr;
    QTimer* m_pClockTimer = nullptr;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    bool m_bTrayIcon = false;
    QMenu* m_pSetupMenu = nullptr;
    QHash<int, QMenu*> m_dropDownMenus;
};

// The main window while one exists.
CMainFrame* GetMainFrame();
