// lumetta's start-up and commands. A second start hands its files to the running lumetta over a
// socket only this user can reach; the print verb prints without showing a window and ends.

#include "LMApp.h"

#include "LMDoc.h"
#include "LMView.h"
#include "MainFrame.h"
#include "OwnerFolders.h"
#include "Resources.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Turns the command line into a print job, a hand-over to a running lumetta, or open document
// windows. InitInstance handles the print verb before it touches the socket; otherwise it checks
// the socket's place, tries HandOver, and only then builds the main window and calls Listen. On
// the receiving side OnNewConnection collects a sender's bytes and passes each path to
// OpenDocumentFile, the route that the command line and the open command take too. That route ends
// in AddChild, which needs m_mainFrame to exist.
constexpr int kRecentFiles = 6;

// A real folder of this user that nobody else may enter.
bool IsPrivateFolder(const QString& path) {
    struct stat info = {};
    // lstat does not follow links, so a link to a private folder fails the directory test below.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Something at the socket's name that is not a socket of this user: a plain file, a link, another
// user's socket.
bool HeldByOther(const QString& path) {
    struct stat info = {};
    // Only ENOENT means the name is free. Other failures, such as a folder that may not be
    // searched, count as held.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno != ENOENT;
    return !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid();
}

// The kernel supplies the peer's user id, so the answer does not depend on anything the peer
// sends. A failed query counts as another user.
bool PeerIsThisUser(qintptr descriptor) {
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
}

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("AboutDialog"));
        setWindowTitle(QStringLiteral("About Lumetta"));
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap(QStringLiteral(":/lumetta/lumetta.xpm")));
        auto* text = new QLabel(QStringLiteral("Lumetta Version 1.0"), this);
        text->setObjectName(QStringLiteral("AboutText"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(icon);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(buttons);
    }
};
} // namespace

CLMApp::CLMApp(QString serverName) : m_serverName(std::move(serverName)) {
    // Both choosers read m_mainFrame when they are called; here it is still null.
    m_chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(m_mainFrame.get(), QStringLiteral("Open"), QString(),
                                            QStringLiteral("Access Files (*.cvm);;All files (*)"));
    };
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, m_mainFrame.get());
        return dialog.exec() == QDialog::Accepted;
    };
}

CLMApp::~CLMApp() {
    // The server goes while the lock is still held. Its closing removes the socket file, which
    // after the unlock could already be the next holder's.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

// In a private folder of lumetta's own in the user's data folder, which every start of the user
// shares whatever its session (the runtime folder is set in a desktop session only): in a shared
// folder another user could take the name first.
QString CLMApp::DefaultServerName() {
    // This location does not contain the application's names, which InitInstance sets only after
    // the constructor has used this default.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Veltor/Lumetta/Sockets/lumetta");
}

// Also creates the folder of an absolute name when it is missing, so it must run before HandOver
// and Listen.
QString CLMApp::SocketPlaceProblem() const {
    // A bare name such as "x" is looked for in the temporary folder, where QLocalServer puts it.
    // Listen forms the same path.
    const QString path = QDir::isAbsolutePath(m_serverName)
                             ? m_serverName
                             : QDir::tempPath() + QLatin1Char('/') + m_serverName;
    if (QDir::isAbsolutePath(m_serverName)) {
        const QString folder = QFileInfo(m_serverName).path();
        const QByteArray name = QFile::encodeName(folder);
        // mkdir succeeds only for a folder made by this call, so chmod, which restores owner bits
        // that the umask removed, leaves an existing folder alone. One found with mode 0755 is
        // refused below.
        if (MakeFoldersForOwner(QFileInfo(folder).path()) && ::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700);
        if (!IsPrivateFolder(folder))
            return QStringLiteral("Lumetta cannot start: the folder %1 of its socket must belong to you and "
                                  "be closed to other users.")
                .arg(folder);
    }
    if (HeldByOther(path))
        return QStringLiteral("Lumetta cannot start: %1 is not a socket of yours.\nRemove it or find out "
                              "who made it.")
            .arg(path);
    return QString();
}

bool CLMApp::InitInstance(const QStringList& arguments) {
    InitLumettaResources();
    // QSettings and AppLocalDataLocation build their paths from these names, so they are set
    // before a document is opened.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltor"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetta"));
    m_startDirectory = QDir::currentPath();

    const QStringList files = arguments.mid(1);
    // "/p a.cvm" prints, but "/p a.cvm b.cvm" is three arguments and is treated as three files to
    // open.
    if (files.size() == 2 && files[0] == QLatin1String("/p")) {
        m_mainFrame = std::make_unique<CMainFrame>(this);
        // Failure is assumed until Print has been called, so a failed open and a missing printer
        // both end with 1.
        m_nExitCode = 1;
        if (OpenDocumentFile(files[1])) {
            QPrinter printer(QPrinter::HighResolution);
            m_prepareDirectPrinter(printer);
            // Without a printer the verb would end as if it had printed.
            const bool toPrinter = printer.outputFormat() == QPrinter::NativeFormat;
            // Native output needs a printer name that the system knows; output to a file, which
            // m_prepareDirectPrinter may choose, needs a file name instead.
            if (toPrinter ? printer.printerName().isEmpty() ||
                                QPrinterInfo::printerInfo(printer.printerName()).isNull()
                          : printer.outputFileName().isEmpty()) {
                ShowViewerMessage(QStringLiteral("No printer is available: %1 was not printed.")
                                      .arg(QFileInfo(files[1]).fileName()));
            } else {
                GetActiveView()->Print(&printer);
                m_nExitCode = 0;
            }
        }
        return false;
    }
    if (const QString problem = SocketPlaceProblem(); !problem.isEmpty()) {
        ShowViewerMessage(problem);
        m_nExitCode = 1;
        return false;
    }
    // The exit code stays 0 after a hand-over. A start without files skips this and gets its own
    // window.
    if (!files.isEmpty() && HandOver(files))
        return false;

    m_mainFrame = std::make_unique<CMainFrame>(this);
    // Listening starts before the files are read, so another start can already connect meanwhile.
    Listen();
    if (files.isEmpty()) {
        OnFileNew();
    } else {
        bool opened = false;
        // The call stands left of ||, so each file is tried even after one has opened; a single
        // success keeps the program running.
        for (const QString& file : files)
            opened = OpenDocumentFile(file) || opened;
        if (!opened) {
            // Started from a terminal or a script, the failure shows in the exit status too.
            m_nExitCode = 1;
            return false;
        }
    }
    m_mainFrame->show();
    return true;
}

// A false result makes InitInstance open the files in this process.
bool CLMApp::HandOver(const QStringList& files) const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    // File names go to a lumetta of this user only.
    if (!PeerIsThisUser(socket.socketDescriptor()))
        return false;
    QByteArray message;
    // The receiver may run in another directory, so "a.cvm" given in /data is sent as
    // "/data/a.cvm". The newline is the separator that OnNewConnection splits at.
    for (const QString& file : files)
        message += QFileInfo(file).absoluteFilePath().toUtf8() + '\n';
    socket.write(message);
    const bool sent = socket.waitForBytesWritten(3000);
    // Disconnecting marks the end of the list; the receiver opens nothing before it.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return sent;
}

// When the lock or the name cannot be had, this lumetta still runs with its own windows, and
// IsListening answers false.
void CLMApp::Listen() {
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &CLMApp::OnNewConnection);
    const QString path = QDir::isAbsolutePath(m_serverName)
                             ? m_serverName
                             : QDir::tempPath() + QLatin1Char('/') + m_serverName;
    // The lumetta that holds the lock beside the socket keeps the name (listening would replace its
    // socket); the kernel drops the lock when that program ends, however it ends, so a socket found
    // by the next holder is left over and is taken over.
    const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (lock < 0)
        return;
    // LOCK_NB makes a lock already taken fail at once; without it start-up would wait for the
    // other program to end.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return;
    }
    // Closing the descriptor would release the lock, so it is kept for the destructor. O_CLOEXEC
    // stops programs started from here from inheriting it.
    m_lockFd = lock;
    // Only a socket of our own is replaced.
    if (HeldByOther(path))
        return;
    // listen fails while a socket file has the name, so a leftover is removed first.
    QLocalServer::removeServer(m_serverName);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_serverName);
}

bool CLMApp::IsListening() const {
    return m_server && m_server->isListening();
}

void CLMApp::OnNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Shared by both lambdas, because bytes arrive after this function has returned.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [socket, received] { *received += socket->readAll(); });
        auto finish = [this, socket, received] {
            *received += socket->readAll();
            // Deferred, since this can run inside the socket's own disconnected signal.
            socket->deleteLater();
            bool handed = false;
            // "/a\n/b\n" splits into "/a", "/b" and an empty piece, which is skipped.
            for (const QByteArray& line : received->split('\n')) {
                if (!line.isEmpty())
                    handed = OpenDocumentFile(QString::fromUtf8(line)) || handed;
            }
            received->clear();
            if (handed) {
                m_mainFrame->raise();
                m_mainFrame->activateWindow();
            }
        };
        // A sender already gone will not signal disconnected again, so its files are handled now.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
        else
            connect(socket, &QLocalSocket::disconnected, this, finish);
    }
}

bool CLMApp::OpenDocumentFile(const QString& path) {
    auto doc = std::make_unique<CLMDoc>();
    QString error;
    // The tables go where this user can always write, whatever the directory the program runs
    // in; the page is the start directory's.
    const QString tables = TableFolder();
    if (!MakeFoldersForOwner(tables)) {
        ShowViewerMessage(QStringLiteral("Cannot write the table file %1")
                              .arg(QDir(tables).filePath(QStringLiteral("TimeZones.txt"))));
        return false;
    }
    // On failure the local pointer frees the document, and no window or recent entry is made.
    if (!doc->OnOpenDocument(path, tables, error)) {
        ShowViewerMessage(error);
        return false;
    }
    AddToRecentFileList(doc->GetPathName());
    AddChild(std::move(doc));
    return true;
}

QString CLMApp::TableFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/HTML");
}

void CLMApp::OnFileNew() {
    auto doc = std::make_unique<CLMDoc>();
    // Titles run Access1, Access2 and so on; closing a window does not free its number.
    doc->OnNewDocument(++m_nNewDocuments);
    AddChild(std::move(doc));
}

void CLMApp::OnFileOpen() {
    const QString path = m_chooseOpenFile();
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CLMApp::OnFilePrint() {
    CLMView* view = GetActiveView();
    if (!view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(view->documentTitle());
    if (m_choosePrinter(printer))
        view->Print(&printer);
}

void CLMApp::OnAppAbout() {
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

CLMView* CLMApp::GetActiveView() const {
    QMdiSubWindow* child = m_mainFrame ? m_mainFrame->MdiArea()->activeSubWindow() : nullptr;
    // The print verb never shows the main window, so perhaps no child is active; the last one
    // created stands in.
    if (!child && m_mainFrame && !m_mainFrame->MdiArea()->subWindowList().isEmpty())
        child = m_mainFrame->MdiArea()->subWindowList().back();
    return child ? qobject_cast<CLMView*>(child->widget()) : nullptr;
}

void CLMApp::AddChild(std::unique_ptr<CLMDoc> doc) {
    auto* child = new CChildFrame(std::move(doc));
    // The view borrows the document that the frame owns. The template path hangs on the start
    // directory, not the current one.
    auto* view = new CLMView(child->GetDocument(),
                             QDir(m_startDirectory).filePath(QStringLiteral("HTML/Lumetta.htm")), child);
    child->setWidget(view);
    m_mainFrame->AddChild(child);
    // Loads and renders the page, once the view sits in its frame and the main window.
    view->OnInitialUpdate();
}

void CLMApp::AddToRecentFileList(const QString& path) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Recent File List"));
    // The new path leads and its older entry is skipped: with A, B, C stored, opening B gives B,
    // A, C. A seventh path pushes out the oldest.
    QStringList recent{path};
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString file = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty() && file != path && recent.size() < kRecentFiles)
            recent << file;
    }
    for (int i = 0; i < recent.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), recent[i]);
}
