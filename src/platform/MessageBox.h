// The one way the program puts a text and buttons before the operator; without a display the
// default button answers, so an unattended run never waits.

#pragma once

#include <QString>
#include <functional>

// Box types, icons and answers keep the Windows values: the program's texts and tests speak of them.
enum : unsigned int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The one way the program reaches the operator with a text and buttons.
class CMessageBoxService {
public:
    virtual ~CMessageBoxService() = default;
    virtual int Show(const QString& text, const QString& caption, unsigned int type) = 0;
};

// The answer a box gives when nobody can press a button: its default button.
int DefaultAnswer(unsigned int type);

// Writes the text to standard error (and to the task log when one is set) and takes the default
// answer, so an unattended or display-less run never waits on an invisible box.
class CHeadlessMessageBoxService : public CMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned int type) override;
    void SetTaskLog(std::function<void(const QString&)> taskLog) { m_taskLog = std::move(taskLog); }

private:
    std::function<void(const QString&)> m_taskLog;
};

// Installs a service; nullptr puts back the headless one. The caller keeps ownership.
void SetMessageBoxService(CMessageBoxService* service);
CMessageBoxService* GetMessageBoxService();

// False when no window can be shown: no DISPLAY or WAYLAND_DISPLAY, or Qt's offscreen platform.
bool IsDisplayAvailable();

QString AppCaption();
void SetAppCaption(const QString& caption);

int AfxMessageBox(const QString& text, unsigned int type = MB_OK);
int MessageBoxCaption(const QString& text, const QString& caption, unsigned int type = MB_OK);
