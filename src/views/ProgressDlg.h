// The two progress windows of long work done on the UI thread. Both disable their owner window while
// they are shown and let pending events through whenever the work reports progress, so the program
// stays responsive while the main window takes no input. They are top-level windows of their own,
// never children of the owner: a child of a disabled window would be disabled too, and Cancel could
// not be pressed.

#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class IPercentProgress;
class QLabel;
class QProgressBar;
class QPushButton;

// Shared by both windows: the owner they disable and the caption they show.
class CProgressDlgBase : public QDialog {
    Q_OBJECT
public:
    // Caption by string number (107, 61447, 61448); 0 means 107.
    static QString CaptionText(int captionId);

    // The owner window: the window of the one given, or the main window.
    static QWidget* SafeOwner(QWidget* owner);
    QWidget* Owner() const { return m_pOwner; }

protected:
    explicit CProgressDlgBase(const QString& caption);
    // Disables the owner if it is enabled, shows the window; false leaves the owner as it was.
    bool CreateOver(QWidget* owner);
    void ReEnableOwner();
    // Lets pending events through (timers, paint, the Cancel button).
    static void PumpMessages();

    QString m_strCaption;
    QPointer<QWidget> m_pOwner;
    bool m_bOwnerDisabled = false;
};

class CPercentProgressDlg : public CProgressDlgBase {
    Q_OBJECT
public:
    explicit CPercentProgressDlg(int captionId = 0);
    explicit CPercentProgressDlg(const QString& caption);
    ~CPercentProgressDlg() override;

    bool Create(QWidget* owner);
    void SetMessage(const QString& text);
    void SetRange(int lower, int upper);
    void SetPos(int position);
    // "%d%" for the position; an empty range gives 0 below its bound and 100 from it on.
    static QString PercentText(int position, int lower, int upper);

    QProgressBar* m_wndProgress;

protected:
    // Escape and the window's close do not end it: only its owner does.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_wndPercent;
    QLabel* m_wndMessage;
    int m_nLower = 0;
    int m_nUpper = 100;
};

class CCancelProgressDlg : public CProgressDlgBase {
    Q_OBJECT
public:
    explicit CCancelProgressDlg(int captionId = 0);
    ~CCancelProgressDlg() override;

    bool Create(QWidget* owner);
    void SetMessage(const QString& text);
    // Lets pending events through, then returns whether Cancel was pressed since the last call.
    bool CheckCancelButton();
    // Re-enables the owner and closes the window.
    void DestroyWindow();

    QProgressBar* m_wndProgress;
    QPushButton* m_wndCancel;

protected:
    // Cancel, Escape and the window's close only ask: the work ends the window.
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCancel() { m_bCancel = true; }

    QLabel* m_wndMessage;
    bool m_bCancel = false;
};

// The percent window behind the progress interface of the code below the views; owned by the main
// window. Installed once by the program.
std::unique_ptr<IPercentProgress> OpenPercentProgressDlg(const QString& caption);
