// The main window's menus, keys and file drops, and the document windows it holds; a document
// window deletes its view before the document the view reads.

#include "MainFrame.h"

#include "LMApp.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>

// Wires the viewer's windows together. Apart from Exit, which closes the frame, menu commands,
// keys and dropped files are handed to the CLMApp object through m_app, a plain pointer that must
// outlive the frame. A child window takes over its document when constructed, and AddChild then
// places it in the MDI area.
CChildFrame::CChildFrame(std::unique_ptr<CLMDoc> doc, QWidget* parent)
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_doc(std::move(doc)) {
    // Closing destroys the window instead of hiding it, so the destructor runs and frees the view
    // and the document.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_doc->GetTitle());
}

// The view refers to the document: it goes first.
CChildFrame::~CChildFrame() {
    // Members are destroyed before the base class deletes child widgets, so without this line
    // m_doc would be gone while the view still pointed at it.
    delete widget();
}

CMainFrame::CMainFrame(CLMApp* app) : m_app(app), m_mdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Lumetta"));
    setWindowIcon(QIcon(QStringLiteral(":/lumetta/lumetta.xpm")));
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);
    setAcceptDrops(true);
    // The signal also comes with a null child when no window is active, hence the first test.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* child) {
        if (child && !child->isMaximized())
            child->showMaximized();
    });

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    auto makeAction = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                             auto handler) {
        QAction* action = menu ? menu->addAction(text) : new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        if (!menu)
            this->addAction(action); // keys without a menu item
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    makeAction(nullptr, "actionNew", QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N),
               [this] { m_app->OnFileNew(); });
    makeAction(nullptr, "actionOpen", QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
               [this] { m_app->OnFileOpen(); });
    makeAction(nullptr, "actionPrint", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
               [this] { m_app->OnFilePrint(); });
    makeAction(file, "actionExit", QStringLiteral("E&xit"), QKeySequence(), [this] { close(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    makeAction(help, "actionAbout", QStringLiteral("&About Lumetta"), QKeySequence(),
               [this] { m_app->OnAppAbout(); });
}

// The area becomes the child's parent, so the caller must not delete it.
void CMainFrame::AddChild(CChildFrame* child) {
    m_mdiArea->addSubWindow(child);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        // Links that are not local files are skipped; several dropped files open in turn.
        if (url.isLocalFile())
            m_app->OpenDocumentFile(url.toLocalFile());
    }
    event->acceptProposedAction();
}
