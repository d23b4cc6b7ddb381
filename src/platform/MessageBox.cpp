// The installed message-box service, the caption boxes carry, and the headless service that writes
// the text to standard error (and the task log) and takes the box's default answer.

#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {
CHeadlessMessageBoxService g_headless;
// Null means that none is installed, and GetMessageBoxService then falls back to g_headless.
CMessageBoxService* g_service = nullptr;
QString g_caption = QStringLiteral("Corvane");
} // namespace

int DefaultAnswer(unsigned int type) {
    // Rows follow the button-set value in the low bits of type, columns the default-button number.
    // Sets with fewer than three buttons repeat their last one, so a default past the end still
    // yields a real button. MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, column 1, IDNO.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    unsigned int kind = type & MB_TYPEMASK;
    if (kind > MB_RETRYCANCEL)
        kind = MB_OK;
    unsigned int def = (type & MB_DEFMASK) >> 8;
    // The mask can yield more than the three columns hold: MB_DEFBUTTON4 gives 3, which falls back
    // to the first button.
    if (def > 2)
        def = 0;
    return buttons[kind][def];
}

int CHeadlessMessageBoxService::Show(const QString& text, const QString& caption, unsigned int type) {
    QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // The log is optional and gets the text without its caption.
    if (m_taskLog)
        m_taskLog(QStringLiteral("\n") + text);
    return DefaultAnswer(type);
}

// Only the pointer is kept, so the service must outlive its installation; null brings back the
// headless one.
void SetMessageBoxService(CMessageBoxService* service) {
    g_service = service;
}

CMessageBoxService* GetMessageBoxService() {
    return g_service ? g_service : &g_headless;
}

bool IsDisplayAvailable() {
    if (QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // Covers calls made before the application object exists, when no platform name can be asked
    // for.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

QString AppCaption() {
    return g_caption;
}

void SetAppCaption(const QString& caption) {
    g_caption = caption;
}

int AfxMessageBox(const QString& text, unsigned int type) {
    return MessageBoxCaption(text, g_caption, type);
}

int MessageBoxCaption(const QString& text, const QString& caption, unsigned int type) {
    return GetMessageBoxService()->Show(text, caption, type);
}
