// lumetta's application object: where images come in (command line, open command, drops, a second
// start handing over its files) and where the shown page is printed from.

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CChildFrame;
class CLMView;
class CMainFrame;
class QLocalServer;
class QPrinter;

// The viewer program: start directory, main window, one document window per opened image, and the
// per-user channel through which a second start hands its files to the running one.
class CLMApp : public QObject {
    Q_OBJECT
public:
    explicit CLMApp(QString serverName = DefaultServerName());
    ~CLMApp() override;

    static QString DefaultServerName();

    // False when start-up ends: the files went to a running lumetta, the open failed, or the
    // arguments were the print verb ("/p <file>"), which prints the file and ends.
    bool InitInstance(const QStringList& arguments);

    // Opens an image in a new document window; false (after the message) when it fails.
    bool OpenDocumentFile(const QString& path);
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrint();
    void OnAppAbout();

    // The "HTML" folder of this user's data folder, where each opened image's table files go.
    static QString TableFolder();

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    QString GetStartDirectory() const { return m_startDirectory; }
    CLMView* GetActiveView() const;
    bool IsListening() const;

    // Replaceable choices, so tests need no modal dialog: the file to open (empty: none) and the
    // printer to print to (false: cancelled).
    std::function<QString()> m_chooseOpenFile;
    std::function<bool(QPrinter&)> m_choosePrinter;
    // The print verb prints without a dialog, to the default printer unless this changes it.
    std::function<void(QPrinter&)> m_prepareDirectPrinter = [](QPrinter&) {};
    // What the program ends with when InitInstance answered false: not 0 when the print verb
    // printed nothing or no file given could be opened.
    int ExitCode() const { return m_nExitCode; }

private:
    // Why the socket's name cannot be this user's (see DefaultServerName); empty when it can.
    QString SocketPlaceProblem() const;
    bool HandOver(const QStringList& files) const;
    void Listen();
    void OnNewConnection();
    void AddChild(std::unique_ptr<class CLMDoc> doc);
    void AddToRecentFileList(const QString& path);

    QString m_serverName;
    QString m_startDirectory;
    std::unique_ptr<CMainFrame> m_mainFrame;
    QLocalServer* m_server = nullptr;
    // The lock that makes this lumetta the one later starts hand their files to, held to its end.
    int m_lockFd = -1;
    int m_nNewDocuments = 0;
    int m_nExitCode = 0;
};
