// The lumetta program: windows per image, printing the tables, files arriving by command, drop and a
// second start, the template and desktop entry, and the tables' folder.
#include "DesktopInstall.h"
#include "FixtureImage.h"
#include "LMApp.h"
#include "LMDoc.h"
#include "LMView.h"
#include "MainFrame.h"
#include "ModuleImage.h"
#include "PageBuilder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {
// The title keeps the "|" that the table files turn into a blank.
const QString kFixtureTitle =
    QStringLiteral("Harbour View Caf\u00E9|West - 03:04:05PM, Saturday, March 14, 2026");

// A scratch start directory with the page template in HTML/, its own settings and a fixture image.
class LumettaTest : public ::testing::Test {
protected:
    // Runs before each test. The current directory, the settings and XDG_DATA_HOME all move into
    // the scratch folder, so a CLMApp made in a test finds its template there and leaves the
    // user's own tables and settings alone.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Kept because TearDown must step out of the scratch folder before m_dir, destroyed later
        // with the fixture, deletes it.
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QString error;
        ASSERT_TRUE(InstallPageTemplate(m_dir.path(), error)) << error.toStdString();
        // QSettings::setPath affects only QSettings objects created afterwards, so it comes before
        // the first CLMApp. It is not undone: every test of this fixture sets its own path here.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath(QStringLiteral("config")));
        // qgetenv gives an empty array both for an unset and for an empty variable, so the flag on
        // the next line is needed to put back the right one of the two.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        // The handler captures this fixture, so TearDown has to take it away before the fixture is
        // destroyed.
        SetViewerMessageHandler([this](const QString& text) { m_messages << text; });
        m_image = WriteImage(BuildFixtureImage(), QStringLiteral("TKIIDownload12.cvm"));
    }
    // Undoes the process-wide changes that would reach into the next test: the environment
    // variable, the message handler and the current directory.
    void TearDown() override {
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        SetViewerMessageHandler(nullptr);
        QDir::setCurrent(m_previous);
    }

    // Saves the image under images/ in the scratch folder and returns its full path. The
    // modification time is fixed because window titles show it: 15:04:05 on 14 March 2026 appears
    // as "03:04:05PM, Saturday, March 14, 2026".
    QString WriteImage(const TestImageWriter& image, const QString& name) {
        QDir().mkpath(m_dir.filePath(QStringLiteral("images")));
        const QString path = m_dir.filePath(QStringLiteral("images/") + name);
        EXPECT_TRUE(image.Save(path));
        QFile file(path);
        // setFileTime works only on an open file, and ReadWrite opens it without cutting off the
        // bytes just saved.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 14), QTime(15, 4, 5)),
                                     QFileDevice::FileModificationTime));
        return path;
    }

    // In the test's own folder, with the lock file that goes beside it.
    QString ServerName() const {
        // The count runs on over all tests in the process, so every call gives a new name and two
        // apps meet only when a test passes the same name to both.
        static int count = 0;
        return m_dir.filePath(QStringLiteral("lumetta-%1").arg(++count));
    }

    // subWindowList returns the windows in the order of their creation, so in the tests front() is
    // the oldest window and back() the newest.
    static QList<QMdiSubWindow*> Children(const CLMApp& app) {
        return app.GetMainFrame()->MdiArea()->subWindowList();
    }

    // The child's widget has to be a CLMView, since the cast's result is used without a check.
    static QString PlainText(QMdiSubWindow* child) {
        return qobject_cast<CLMView*>(child->widget())->toPlainText();
    }

    // A missing folder gives an empty list just as an empty one does, so an empty result means
    // that no table was written, whether or not the folder exists.
    static QStringList TableFiles() {
        return QDir(CLMApp::TableFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    }

    // Declared first and so destroyed last, after the members that hold paths into it.
    QTemporaryDir m_dir;
    QString m_previous;
    QByteArray m_dataHome;
    bool m_hadDataHome = false;
    QString m_image;
    // Texts passed to the viewer's message handler, in order. Tests that compare the whole list
    // clear it first when earlier steps could have added to it.
    QStringList m_messages;
};
} // namespace

TEST_F(LumettaTest, StartedWithAPathShowsThatImageInOneMaximisedWindow) {
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), m_image}));
    const QList<QMdiSubWindow*> children = Children(app);
    ASSERT_EQ(children.size(), 1);
    QMdiSubWindow* child = children.front();
    EXPECT_TRUE(child->isMaximized());
    EXPECT_EQ(child->windowTitle(), kFixtureTitle);
    EXPECT_EQ(app.GetMainFrame()->windowTitle(),
              QStringLiteral("Lumetta - [") + kFixtureTitle + QStringLiteral("]"));
    const Qt::WindowFlags flags = child->windowFlags();
    // The mask holds several bits, and one of them left set is enough to fail this: the child has
    // neither a system menu nor minimise and maximise buttons.
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));
    // Opening one image writes 17 table files, the same number the document holds in GetTables().
    EXPECT_EQ(TableFiles().size(), 17);
    EXPECT_TRUE(m_messages.isEmpty());

    const QString text = PlainText(child);
    for (const char* cell : {"Lobby Controller", "Harbour View Caf\u00E9 West", "1 (800) 555-0199",
                             "Zoe Adams", "Entry Code 4321  Access Denied", "87654321", "February"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell;
    EXPECT_FALSE(text.contains(QStringLiteral(":INT")));
    // The large tables wait until their section is opened.
    EXPECT_TRUE(text.contains(QStringLiteral("474 rows.")));
    // 5249 is a row of the Cards table. It is absent while only the row count stands in for that
    // table and appears once ShowTablePage opens its first page, which shows that the rows were
    // really held back.
    EXPECT_FALSE(text.contains(QStringLiteral("5249")));
    qobject_cast<CLMView*>(child->widget())->ShowTablePage(QStringLiteral("Cards"), 0);
    EXPECT_TRUE(PlainText(child).contains(QStringLiteral("5249")));

    // QSettings objects for the same organisation and application share their values within a
    // process, so this one sees what the app stored without waiting for a sync. It reads from the
    // folder chosen in SetUp.
    QSettings settings(QStringLiteral("Veltor"), QStringLiteral("Lumetta"));
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(), m_image);
}

// Without a file the app still opens one child window, titled with a running number, and the page
// shows its section names although no table file exists.
TEST_F(LumettaTest, StartedWithoutArgumentsShowsAnEmptyDocumentAndWritesNothing) {
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta")}));
    ASSERT_EQ(Children(app).size(), 1);
    EXPECT_EQ(Children(app).front()->windowTitle(), QStringLiteral("Access1"));
    EXPECT_TRUE(PlainText(Children(app).front()).contains(QStringLiteral("Memory Module")));
    EXPECT_TRUE(TableFiles().isEmpty());
    EXPECT_TRUE(app.IsListening());

    // Actions are found by object name. findChild returns null for an unknown name, so renaming an
    // action in the main frame breaks the tests that trigger it.
    app.GetMainFrame()->findChild<QAction*>(QStringLiteral("actionNew"))->trigger();
    ASSERT_EQ(Children(app).size(), 2);
    EXPECT_EQ(Children(app).back()->windowTitle(), QStringLiteral("Access2"));
    EXPECT_TRUE(TableFiles().isEmpty());
}

TEST_F(LumettaTest, EachWindowShowsItsOwnImageAndMarkupShowsAsText) {
    TestImageWriter image = BuildFixtureImage();
    // The two 24-byte fields lie next to each other: 0x678 + 24 = 0x690. The first text has 11
    // characters and is padded with blanks; the second has exactly 24 and fills its field. Both
    // hold characters that HTML would interpret if they reached the page unescaped.
    image.SetText(0x678, "<b>|x &amp;", 24);
    image.SetText(0x690, "Second <i>controller</i>", 24);
    const QString path = WriteImage(image, QStringLiteral("markup.cvm"));
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), m_image}));
    ASSERT_TRUE(app.OpenDocumentFile(path));
    ASSERT_EQ(Children(app).size(), 2);
    QMdiSubWindow* second = Children(app).back();
    // The title keeps the "|" and drops the padding, while the page shows a blank in place of the
    // "|". In both, "&amp;" stays five literal characters and is not decoded to "&".
    EXPECT_EQ(second->windowTitle(), QStringLiteral("<b>|x &amp; - 03:04:05PM, Saturday, March 14, 2026"));
    EXPECT_TRUE(PlainText(second).contains(QStringLiteral("<b> x &amp;")));
    EXPECT_TRUE(PlainText(second).contains(QStringLiteral("Second <i>controller</i>")));

    // The files now hold the second image; the first window still shows its own, also when redrawn.
    auto* first = qobject_cast<CLMView*>(Children(app).front()->widget());
    // Showing another table page makes the first view draw again after the second image was
    // opened. Were it to read the shared files now, it would pick up the second controller's rows.
    first->ShowTablePage(QStringLiteral("Cards"), 0);
    EXPECT_TRUE(first->toPlainText().contains(QStringLiteral("Lobby Controller")));
    EXPECT_FALSE(first->toPlainText().contains(QStringLiteral("Second")));
}

TEST_F(LumettaTest, PrintsTheShownTablesToPdf) {
    // Runs the external pdftotext program, whose "-" argument sends the text to standard output.
    // If the program is not installed or takes over 60 seconds, waitForFinished returns false and
    // the expectation fails.
    auto pdfText = [](const QString& pdf) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(60000));
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    };
    // Returns a function that turns a printer into a PDF writer. The path is captured by value,
    // because the returned function outlives this call's parameter.
    auto toPdf = [](const QString& pdf) {
        return [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        };
    };

    // The print command of the open window.
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), m_image}));
    const QString pdf = m_dir.filePath(QStringLiteral("print.pdf"));
    // This hook stands in for the print dialog and returns true as an accepted dialog would. The
    // hook for the print verb further down returns nothing, so toPdf's result fits there directly
    // and is wrapped here.
    app.m_choosePrinter = [setUp = toPdf(pdf)](QPrinter& printer) {
        setUp(printer);
        return true;
    };
    app.GetMainFrame()->findChild<QAction*>(QStringLiteral("actionPrint"))->trigger();
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Lobby Controller"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zoe Adams")));

    // The print verb of the file type: prints without a window and ends.
    CLMApp verb(ServerName());
    const QString verbPdf = m_dir.filePath(QStringLiteral("verb.pdf"));
    // Has to be set before InitInstance, which does the whole printing for "/p" before it returns.
    verb.m_prepareDirectPrinter = toPdf(verbPdf);
    // False means only that the program should not go on running, not that printing failed.
    // ExitCode() tells the two apart: 0 here, 1 in the case without a printer.
    EXPECT_FALSE(verb.InitInstance({QStringLiteral("lumetta"), QStringLiteral("/p"), m_image}));
    EXPECT_FALSE(verb.GetMainFrame()->isVisible());
    text = pdfText(verbPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Entry Code 4321"))) << text.toStdString();
    EXPECT_EQ(verb.ExitCode(), 0);

    // No printer: said, and the verb ends with a failure.
    CLMApp noPrinter(ServerName());
    // Naming a printer that does not exist leaves the QPrinter without a usable device.
    noPrinter.m_prepareDirectPrinter = [](QPrinter& printer) {
        printer.setPrinterName(QStringLiteral("no printer of this name"));
    };
    // The list is compared whole below, so it must hold nothing from the two earlier apps.
    m_messages.clear();
    EXPECT_FALSE(noPrinter.InitInstance({QStringLiteral("lumetta"), QStringLiteral("/p"), m_image}));
    EXPECT_EQ(noPrinter.ExitCode(), 1);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("No printer is available: %1 was not printed.")
                                          .arg(QFileInfo(m_image).fileName())});
}

// Every table is printed whole: the cards and transmitters whose sections were never opened, and
// the cards past the rows the screen shows at a time.
TEST_F(LumettaTest, PrintsEveryTableWholeWhateverTheScreenShows) {
    // Eight full card blocks from 20000 and one transmitter block from 40000, nothing else.
    TestImageWriter image(0x70, 14);
    // Pages 1 to 8 each describe one block of 474 cards by its first ID in the word at byte 9 and
    // its last in the word at byte 11. Page 1 covers 20000 to 20473 and page 8 covers 23318 to
    // 23791.
    std::vector<int> cardPages;
    for (int i = 0; i < 8; ++i) {
        const int page = 1 + i;
        cardPages.push_back(page);
        image.SetPageWord(page, 9, 20000 + 474 * i);
        image.SetPageWord(page, 11, 20000 + 474 * i + 473);
    }
    // Linking writes only the first two bytes of each page and the chain's head, so the IDs set
    // above stay as they are. Chain 6 holds the card blocks and chain 2 the transmitter block on
    // page 10.
    image.SetChain(6, cardPages, 8);
    image.SetChain(2, {10}, 1);
    // One block of 100 transmitters, 40000 to 40099.
    image.SetPageWord(10, 9, 40000);
    image.SetPageWord(10, 11, 40099);
    const QString path = WriteImage(image, QStringLiteral("many-cards.cvm"));

    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), path}));
    ASSERT_FALSE(PlainText(Children(app).front()).contains(QStringLiteral("20000|")));
    const QString pdf = m_dir.filePath(QStringLiteral("all.pdf"));
    app.m_choosePrinter = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    app.GetMainFrame()->findChild<QAction*>(QStringLiteral("actionPrint"))->trigger();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());

    // Counts how often each number stands in the printed text, so a lost row and a row printed
    // twice both show up. The word boundaries keep an ID from being found inside a longer run of
    // digits or letters.
    std::map<int, int> seen;
    static const QRegularExpression number(QStringLiteral("\\b\\d+\\b"));
    for (const QRegularExpressionMatch& match : number.globalMatch(text))
        ++seen[match.captured().toInt()];
    // A block's first and last ID are also in its row of the blocks table.
    auto expected = [](int id, int first, int blockSize) {
        // k is the ID's place in its block. For cards, 20000 gives 0 and 20473 gives 473, so both
        // are expected twice; 20001 gives 1 and is expected once; 20474 gives 0 again, as the
        // first of the second block.
        const int k = (id - first) % blockSize;
        return k == 0 || k == blockSize - 1 ? 2 : 1;
    };
    // ASSERT stops at the first wrong ID, so a missing page does not produce thousands of
    // failures.
    for (int id = 20000; id < 20000 + 8 * 474; ++id)
        ASSERT_EQ(seen[id], expected(id, 20000, 474)) << "card " << id;
    for (int id = 40000; id < 40100; ++id)
        ASSERT_EQ(seen[id], expected(id, 40000, 100)) << "transmitter " << id;
    // 23792 is the first ID after the last block. Looking it up in the map adds it with a count of
    // 0 if it was never printed.
    EXPECT_EQ(seen[20000 + 8 * 474], 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Memory Module")));
    EXPECT_TRUE(text.contains(QStringLiteral("Event Log")));
}

TEST_F(LumettaTest, FilesArriveByOpenCommandDropAndASecondStart) {
    // One name for all three apps of this test, because the later two have to find the first one
    // through it.
    const QString server = ServerName();
    CLMApp app(server);
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta")}));

    // Stands in for the file dialog and returns the path a user would have picked.
    app.m_chooseOpenFile = [this] { return m_image; };
    app.GetMainFrame()->findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
    ASSERT_EQ(Children(app).size(), 2);
    EXPECT_EQ(Children(app).back()->windowTitle(), kFixtureTitle);

    // The mime data is only pointed to by the drop event, so it has to live until the event has
    // been handled.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_image)});
    // Passed on below through a QObject pointer, because event() is public in QObject but
    // protected in QWidget.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // No drag is under way offscreen, so the drop goes to the window directly.
    static_cast<QObject*>(app.GetMainFrame())->event(&drop);
    EXPECT_EQ(Children(app).size(), 3);

    // A start without a file runs beside it and leaves it the name; one with a file hands it over and ends.
    CLMApp empty(server);
    // Started without a file while the first app holds the name: it runs normally with its own
    // window but does not listen, so later files still go to the first app.
    ASSERT_TRUE(empty.InitInstance({QStringLiteral("lumetta")}));
    EXPECT_FALSE(empty.IsListening());
    CLMApp second(server);
    EXPECT_FALSE(second.InitInstance({QStringLiteral("lumetta"), m_image}));
    // The second app ends before it makes a main window, since the image is only handed over.
    EXPECT_EQ(second.GetMainFrame(), nullptr);
    // Both ends of the connection live in this process, so the first app gets the path only when
    // its events run. QTRY_COMPARE runs them while it waits for the fourth window.
    QTRY_COMPARE(Children(app).size(), 4);
    EXPECT_EQ(Children(empty).size(), 1);
    EXPECT_EQ(Children(app).back()->windowTitle(), kFixtureTitle);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LumettaTest, InstallsTheTemplateAndADesktopEntryForCvmFiles) {
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    const QString folder = m_dir.filePath(QStringLiteral("Program Folder"));
    QString error;
    // The program path holds a blank, double quotes and a dollar sign, the characters that need
    // care in an Exec line.
    const bool installed = InstallLumetta(folder, QStringLiteral("/opt/a \"b\" $c/lumetta"), error);
    // Put back before the assertion, which would leave the test at once if the installation
    // failed.
    qputenv("XDG_DATA_HOME", dataHome);
    ASSERT_TRUE(installed) << error.toStdString();

    QFile page(folder + QStringLiteral("/HTML/Lumetta.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<!--table:Cards-->"));
    QFile entry(m_dir.filePath(QStringLiteral("data/applications/lumetta.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // Two levels of escaping meet here. Inside a quoted Exec argument " and $ take a backslash,
    // and in a desktop entry's string value that backslash is itself doubled. The file therefore
    // holds two backslashes before each quote and before the dollar sign, and the C++ literal
    // doubles them once more.
    EXPECT_TRUE(text.contains("Exec=\"/opt/a \\\\\"b\\\\\" \\\\$c/lumetta\" %f\n")) << text.toStdString();
    // The folder name contains a blank yet stands unquoted, because Path is a plain string and not
    // a command line.
    EXPECT_TRUE(text.contains("\nPath=" + folder.toUtf8() + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nMimeType=application/x-lumetta-document;\n"));
    // A second Exec line, for the print verb: the same escaped program followed by /p and the
    // file.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/a \\\\\"b\\\\\" \\\\$c/lumetta\" /p %f\n"));
    QFile mime(m_dir.filePath(QStringLiteral("data/mime/packages/lumetta-document.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("<glob pattern=\"*.cvm\"/>"));
}

namespace {
// Permission bits including set-user-ID, set-group-ID and sticky, so an extra one of these also
// fails a comparison. lstat looks at a link itself instead of its target. A path that does not
// exist gives 0, which matches neither 0700 nor 0600.
mode_t Mode(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

// The desktop runs the entry's command line and the page reads the tables: what lumetta makes for
// them is the user's alone, whatever the umask.
TEST_F(LumettaTest, TheDesktopFilesTablesAndTheirFoldersAreTheUsersAlone) {
    // With a umask of 0 nothing is masked, so private modes must be asked for explicitly; 077 is
    // the case where the umask alone would already remove the rights of group and others.
    for (const mode_t umask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        // arg() writes the value in decimal, so the folders end in 0 and 63 while the trace above
        // shows 077 as 77 in octal. Each round needs fresh folders, since existing ones would keep
        // the modes of the round before.
        const QString data = m_dir.filePath(QStringLiteral("data %1").arg(umask));
        const QString folder = m_dir.filePath(QStringLiteral("Program %1").arg(umask));
        qputenv("XDG_DATA_HOME", data.toUtf8());
        QString error;
        // The :: is needed because the loop variable hides the function's name. The umask belongs
        // to the whole process, so it is put back before the first assertion that could leave the
        // test.
        const mode_t saved = ::umask(umask);
        const bool installed = InstallLumetta(folder, QStringLiteral("/opt/lumetta"), error);
        bool opened = false;
        {
            // The app lives in its own block so that it is gone, with whatever it makes while
            // closing, before the umask changes back.
            CLMApp app(ServerName());
            opened = app.InitInstance({QStringLiteral("lumetta"), m_image});
        }
        ::umask(saved);
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        ASSERT_TRUE(installed) << error.toStdString();
        ASSERT_TRUE(opened);
        // The folders come from two sources: InstallLumetta makes the program folder and the
        // desktop's folders, and opening the image makes the one for the tables. Parents count
        // too, since an open parent would let others rename what lies inside.
        for (const QString& made :
             {folder, folder + QStringLiteral("/HTML"), data, data + QStringLiteral("/applications"),
              data + QStringLiteral("/mime"), data + QStringLiteral("/mime/packages"),
              data + QStringLiteral("/icons"), data + QStringLiteral("/icons/hicolor/32x32/apps"),
              data + QStringLiteral("/Veltor"), data + QStringLiteral("/Veltor/Lumetta"),
              data + QStringLiteral("/Veltor/Lumetta/HTML")})
            EXPECT_EQ(Mode(made), mode_t(0700)) << made.toStdString();
        // Readable and writable by the owner only, with no execute bit on any of them, the desktop
        // entry included.
        for (const QString& file : {folder + QStringLiteral("/HTML/Lumetta.htm"),
                                    data + QStringLiteral("/applications/lumetta.desktop"),
                                    data + QStringLiteral("/mime/packages/lumetta-document.xml"),
                                    data + QStringLiteral("/icons/hicolor/32x32/apps/lumetta.xpm")})
            EXPECT_EQ(Mode(file), mode_t(0600)) << file.toStdString();
    }
}

// Started from a terminal in any folder: the tables go to the user's data folder, made when
// missing; an open that fails ends the program with a status that says so.
TEST_F(LumettaTest, TablesGoToTheDataFolderAndAFailedOpenExitsNonZero) {
    // Removes the template that SetUp installed in the current directory, so what follows cannot
    // depend on an HTML folder there.
    QDir(m_dir.filePath(QStringLiteral("HTML"))).removeRecursively();
    {
        CLMApp app(ServerName());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), m_image}));
        EXPECT_EQ(CLMApp::TableFolder(), m_dir.filePath(QStringLiteral("data/Veltor/Lumetta/HTML")));
        EXPECT_EQ(TableFiles().size(), 17);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
        EXPECT_TRUE(PlainText(Children(app).front()).contains(QStringLiteral("Zoe Adams")));
    }
    // The two ways an open can fail here: the image cannot be read, or its tables cannot be
    // written. Each message has to name the file concerned, in the second case a table file and
    // not the image.
    const struct {
        const char* what;
        bool blockFolder;
        QString file;
        QString message;
    } cases[] = {
        {"no such image", false, m_dir.filePath(QStringLiteral("images/none.cvm")),
         QStringLiteral("none.cvm")},
        {"no table folder can be made", true, m_image, QStringLiteral("TimeZones.txt")},
    };
    for (const auto& c : cases) {
        if (c.blockFolder) {
            // A plain file in the folder's place makes creating the folder fail whatever rights
            // the test runs with. The real folder has to go first, or the file could not be made.
            // Nothing removes the blocker afterwards, so this case comes last.
            QDir(CLMApp::TableFolder()).removeRecursively();
            QFile blocker(CLMApp::TableFolder());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        m_messages.clear();
        CLMApp app(ServerName());
        EXPECT_FALSE(app.InitInstance({QStringLiteral("lumetta"), c.file})) << c.what;
        EXPECT_EQ(app.ExitCode(), 1) << c.what;
        // Exactly one message: the failure is reported once and not again for each table that
        // could not be written.
        ASSERT_EQ(m_messages.size(), 1) << c.what;
        EXPECT_TRUE(m_messages.front().contains(c.message)) << m_messages.front().toStdString();
        EXPECT_TRUE(Children(app).isEmpty()) << c.what;
    }
}

TEST_F(LumettaTest, AboutShowsTheVersion) {
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta")}));
    QString shown;
    // Queued before the action is triggered, because the modal dialog runs its own event loop and
    // trigger() returns only after it closes. The timer fires inside that loop, reads the dialog
    // and accepts it.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->windowTitle() + QStringLiteral("|") +
                dialog->findChild<QLabel*>(QStringLiteral("AboutText"))->text();
        dialog->accept();
    });
    app.GetMainFrame()->findChild<QAction*>(QStringLiteral("actionAbout"))->trigger();
    EXPECT_EQ(shown, QStringLiteral("About Lumetta|Lumetta Version 1.0"));
}

// Started where no display exists (a terminal without X11 or Wayland, a task): it says why it cannot
// show anything and ends with a failure instead of aborting, and writes no table.
TEST_F(LumettaTest, WithoutADisplaySaysItNeedsOneAndExitsWithAFailure) {
    // The built program runs as a separate process, so the display variables can be taken away
    // without touching this process, which has a QApplication already.
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/lumetta");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: a platform such as offscreen chosen by it would let the
    // program start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    // QSettings::setPath in SetUp works only within this process, so the child is pointed to the
    // scratch settings through its environment.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // With WAYLAND_DISPLAY unset, Wayland clients still try a default socket in the runtime
    // folder. The scratch folder has none, so a session running on the test machine is not found.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Started bare, with an image to open and with an image to print: each must end in the same
    // way.
    const QStringList cases[] = {{}, {m_image}, {QStringLiteral("/p"), m_image}};
    for (const QStringList& arguments : cases) {
        QProcess lumetta;
        lumetta.setProcessEnvironment(env);
        lumetta.start(program, arguments);
        ASSERT_TRUE(lumetta.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        // An abort would be reported as CrashExit, so this tells a deliberate exit with status 1
        // from a crash.
        EXPECT_EQ(lumetta.exitStatus(), QProcess::NormalExit) << arguments.join(u' ').toStdString();
        EXPECT_EQ(lumetta.exitCode(), 1) << arguments.join(u' ').toStdString();
        EXPECT_EQ(lumetta.readAllStandardError(), "lumetta needs a display (X11 or Wayland).\n");
    }
    EXPECT_TRUE(TableFiles().isEmpty());
}

namespace {
// Long tables: 600 cardholders, 300 entry codes, 336 events, two blocks of 474 cards.
TestImageWriter BuildLongImage() {
    // Only 14 of the 62 pages are used: 5 for cardholders, 3 for entry codes, 4 for events and 2
    // for cards. They are handed out in that order from page 0.
    TestImageWriter image(0x60, 62);
    image.SetText(0x678, "Harbour View", 24);
    std::vector<int> holders, codes, events, cards;
    int page = 0;
    // A page takes 127 records of 8 bytes from byte 8 on: the last starts at 8 + 8 * 126 = 1016
    // and ends with the page. Cardholder 130, for example, lies on the second page in slot 3, at
    // byte 32. The 600 records fill four pages and 92 slots of a fifth.
    for (int i = 0; i < 600; ++i) {
        if (i % 127 == 0)
            holders.push_back(page++);
        image.SetPage(holders.back(), 8 + 8 * (i % 127), 0xC0);
        image.SetPage(holders.back(), 9 + 8 * (i % 127), 1 + i % 15);
    }
    // The same layout as for the cardholders: 127, 127 and 46 records. The bytes of the code are
    // the same in all of them, and only the word at the end, 1 to 300, tells the records apart.
    for (int i = 0; i < 300; ++i) {
        if (i % 127 == 0)
            codes.push_back(page++);
        const int at = 8 + 8 * (i % 127);
        image.SetPage(codes.back(), at, 0xC4);
        image.SetPage(codes.back(), at + 1, 0x12);
        image.SetPage(codes.back(), at + 2, 0x34);
        image.SetPageWord(codes.back(), at + 6, 1 + i);
    }
    // Four full pages of 84 events. Day and minute both come from i and never go back: event 59 is
    // day 1, minute 59, event 60 is day 2, minute 60, and the last, 335, is day 6, minute 335. No
    // two events share a time, so their order is definite.
    for (int i = 0; i < 4 * 84; ++i) {
        if (i % 84 == 0)
            events.push_back(page++);
        SetTestEvent(image, events.back(), i % 84,
                     {.type = 4, .year = 36, .month = 3, .day = 1 + i / 60, .minuteOfDay = i, .m = 0x10});
    }
    // Both words belong to the same page, so page moves on only with the second call. The blocks
    // run from 20000 to 20473 and from 20474 to 20947, 948 cards together.
    for (int first : {20000, 20474}) {
        cards.push_back(page);
        image.SetPageWord(page, 9, first);
        image.SetPageWord(page++, 11, first + 473);
    }
    // The chains are linked last, once all the page lists are complete; each head takes its page
    // count from its list.
    image.SetChain(8, holders, int(holders.size()));
    image.SetChain(4, codes, int(codes.size()));
    image.SetChain(15, events, int(events.size()));
    image.SetChain(6, cards, int(cards.size()));
    return image;
}
} // namespace

// A long image's page goes up with its long tables after it, and each page of rows replaces only
// its table: what the window shows is, at every step, the page read whole with the same tables open.
// Also with a template that shows the cardholders twice, which the window shows anew whole.
TEST_F(LumettaTest, ALongImageShowsThePageAsReadWholeAtEveryStep) {
    const QString path = WriteImage(BuildLongImage(), QStringLiteral("long.cvm"));
    QFile installed(m_dir.filePath(QStringLiteral("HTML/Lumetta.htm")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    // Kept in memory because the loop below overwrites the installed file, and both variants are
    // made from this text.
    const QString standard = QString::fromUtf8(installed.readAll());
    installed.close();
    const struct {
        const char* what;
        QString pageTemplate;
    } templates[] = {
        {"the installed template", standard},
        {"cardholders twice", QString(standard).replace(QStringLiteral("</body>"),
                                                        QStringLiteral("<!--table:Cardholders--></body>"))},
    };
    // A page holds 250 rows, counted from 0: page p starts at row 250 * p + 1 and ends at the
    // table's last row at the latest. Page 3 of the 948 cards is 751 to 948, and page 1 of the 336
    // events is 251 to 336. The steps build on each other, so tables opened earlier stay open.
    const struct {
        const char* link;
        const char* table;
        int page;
        const char* seen;
    } steps[] = {
        {"lumetta:page/Cards/0", "Cards", 0, "Rows 1 to 250 of 948."},
        {"lumetta:page/Cardholders/1", "Cardholders", 1, "Rows 251 to 500 of 600."},
        {"lumetta:page/Eventlog/1", "Eventlog", 1, "Rows 251 to 336 of 336."},
        {"lumetta:page/Cards/3", "Cards", 3, "Rows 751 to 948 of 948."},
        {"lumetta:page/Cardholders/0", "Cardholders", 0, "Rows 1 to 250 of 600."},
    };
    for (const auto& t : templates) {
        QFile page(m_dir.filePath(QStringLiteral("HTML/Lumetta.htm")));
        // Written before the app starts, as the page is built when the image opens.
        ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(t.pageTemplate.toUtf8());
        page.close();
        CLMApp app(ServerName());
        ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), path}));
        auto* view = qobject_cast<CLMView*>(Children(app).front()->widget());
        // A reference into the open document, valid only while the app and this child window live.
        const std::map<QString, QByteArray>& tables =
            static_cast<CChildFrame*>(Children(app).front())->GetDocument()->GetTables();
        ASSERT_EQ(tables.size(), 17u);
        // The page last opened in each table, as the comparison page needs it. It starts empty,
        // which stands for the page as first opened, and has to be updated after each click and
        // before the comparison.
        std::map<QString, int> shown;
        // Builds the expected page in one go from the template, the tables and the open pages, and
        // compares it with the view that got there piece by piece. Font and size are copied from
        // the view because line breaks, and with them the document's height, depend on both.
        auto expectReadWhole = [&](const char* step) {
            QTextBrowser whole;
            whole.setFont(view->font());
            whole.resize(view->size());
            whole.show();
            whole.setHtml(BuildTablesPage(t.pageTemplate, tables, shown));
            EXPECT_EQ(view->toHtml().toStdString(), whole.toHtml().toStdString()) << t.what << ": " << step;
            // toHtml leaves empty blocks out: the blocks and the height laid out say what is seen.
            EXPECT_EQ(view->document()->blockCount(), whole.document()->blockCount())
                << t.what << ": " << step;
            EXPECT_EQ(view->document()->size(), whole.document()->size()) << t.what << ": " << step;
        };

        // The long tables go in through the event loop, so the test has to let events run until
        // the view reports that it is complete.
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->IsPageComplete(); }, 30000)) << t.what;
        expectReadWhole("opened");
        // The starting state differs by table: the cardholders already show their first 250 rows,
        // while the cards show only their count and a link.
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Rows 1 to 250 of 600."))) << t.what;
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("948 rows. Show the table"))) << t.what;
        for (const auto& s : steps) {
            // Emitting the signal stands in for a click. The view handles it within the call, so
            // the next lines can compare without waiting.
            emit view->anchorClicked(QUrl(QString::fromLatin1(s.link)));
            shown[QString::fromLatin1(s.table)] = s.page;
            expectReadWhole(s.link);
            EXPECT_TRUE(view->toPlainText().contains(QString::fromLatin1(s.seen)))
                << t.what << ": " << s.link;
        }
    }
}

// A section link followed before the long tables are in the page ends where the section finally is.
TEST_F(LumettaTest, ASectionLinkFollowedAtOnceEndsAtItsSection) {
    const QString path = WriteImage(BuildLongImage(), QStringLiteral("long.cvm"));
    CLMApp app(ServerName());
    ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta"), path}));
    auto* view = qobject_cast<CLMView*>(Children(app).front()->widget());
    // No events may run between InitInstance and the click, or the long tables could already be in
    // and the test would no longer cover the early click.
    ASSERT_FALSE(view->IsPageComplete()) << "the long tables go in after the page is shown";
    emit view->anchorClicked(QUrl(QStringLiteral("#EntryCodes")));
    // The click itself brings in the remaining tables, without help from the event loop. A
    // section's place is final only when everything above it is there.
    EXPECT_TRUE(view->IsPageComplete());
    // Lets anything the click left queued run before the scroll position is read.
    QApplication::processEvents();
    // The point (0, 0) is the top left corner of the visible part, so the section's heading must
    // be the first line in view.
    EXPECT_EQ(view->cursorForPosition(QPoint(0, 0)).block().text(), QStringLiteral("Entry Codes"));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Rows 1 to 250 of 300.")));
}

// lumetta's socket lies in a folder only its user can enter, the same whatever the session (a desktop
// sets the runtime folder, other starts do not); a name held by a plain file stops the start with a
// message instead of being taken over or read as a running lumetta.
TEST_F(LumettaTest, TheSocketIsPrivateAndANameHeldByAFileStopsTheStart) {
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QStringList names;
    // The null array stands for a start without the variable and the second value for one with it
    // set. An empty but non-null value would be a third case, which is why isNull decides and not
    // isEmpty.
    for (const QByteArray& value : {QByteArray(), m_dir.path().toUtf8()}) {
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
        names << CLMApp::DefaultServerName();
    }
    // The environment goes back before the first comparison, so the rest of the test runs under
    // the original runtime folder.
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Both names must lie under XDG_DATA_HOME as SetUp set it, so two starts with different
    // runtime folders still find each other.
    const QString name = m_dir.filePath(QStringLiteral("data/Veltor/Lumetta/Sockets/lumetta"));
    EXPECT_EQ(names, QStringList({name, name}));
    {
        CLMApp app(name);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("lumetta")}));
        EXPECT_TRUE(app.IsListening());
        // Qt reports the owner's rights twice, as Owner and as User, the latter being the rights
        // of the user running the test. Any right for group or others would add a flag and fail
        // the comparison.
        EXPECT_EQ(QFileInfo(QFileInfo(name).path()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                                       QFile::ExeOwner | QFile::ReadUser |
                                                                       QFile::WriteUser | QFile::ExeUser);
    }

    // An ordinary file in the place where the socket would go.
    const QString held = m_dir.filePath(QStringLiteral("held"));
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CLMApp app(held);
    EXPECT_FALSE(app.InitInstance({QStringLiteral("lumetta"), m_image}));
    EXPECT_EQ(app.ExitCode(), 1);
    // The whole list is compared, so this is the only message: the refused start neither tries to
    // open the image nor reports a second problem.
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("Lumetta cannot start: %1 is not a socket of yours.\nRemove "
                                         "it or find out who made it.")
                              .arg(held)});
    // The file is still there and still a plain file, so the start did not delete it to make room
    // for a socket.
    EXPECT_TRUE(QFileInfo(held).isFile());
}
