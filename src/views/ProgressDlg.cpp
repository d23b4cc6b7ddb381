// The progress windows: they disable their owner and let events through at each step. They are
// never the owner's children, or Cancel would be disabled with it.

#include "views/ProgressDlg.h"

#include "platform/PercentProgress.h"
#include "views/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

// An id of 0 is turned into 107 before the switch, so both give the event log caption. An id
// outside the three cases gives an empty string, and the window then opens with an empty title.
QString CProgressDlgBase::CaptionText(int captionId) {
    switch (captionId == 0 ? 107 : captionId) {
    case 107:
        return QStringLiteral("Generating Event log report...");
    case 61447:
        return QStringLiteral("Updating Network - may take several minutes...");
    case 61448:
        return QStringLiteral("Initializing TK/II");
    default:
        return QString();
    }
}

// Goes up to the top-level window because disabling an inner widget would leave the rest of its
// window taking input. The result is null when there is neither an owner nor a main window, and
// CreateOver allows for that.
QWidget* CProgressDlgBase::SafeOwner(QWidget* owner) {
    if (owner)
        return owner->window();
    return GetMainFrame();
}

CProgressDlgBase::CProgressDlgBase(const QString& caption) : QDialog(nullptr), m_strCaption(caption) {}

bool CProgressDlgBase::CreateOver(QWidget* owner) {
    m_pOwner = SafeOwner(owner);
    // An owner that is already disabled, for example by another progress window, is left alone and
    // m_bOwnerDisabled stays false. Closing this window then does not enable an owner that someone
    // else still holds disabled.
    if (m_pOwner && m_pOwner->isEnabled()) {
        m_pOwner->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    setWindowTitle(m_strCaption);
    // Wide enough for its caption in the title bar.
    setMinimumWidth(qMax(minimumWidth(), fontMetrics().horizontalAdvance(m_strCaption) + 100));
    // Kept above the owner without being its child.
    winId();
    // windowHandle() is null until the native window exists, which is why winId() is called first.
    // If the owner has no native window yet, the dialog is shown without a transient parent.
    if (m_pOwner && windowHandle() && m_pOwner->windowHandle())
        windowHandle()->setTransientParent(m_pOwner->windowHandle());
    show();
    // A caller that gets false has no window to close later, so the owner must get its input back
    // here.
    if (!isVisible()) {
        ReEnableOwner();
        return false;
    }
    return true;
}

// Clearing the flag makes a second call do nothing, so DestroyWindow and the destructor may both
// come here. m_pOwner is a QPointer and reads as null if the owner was destroyed in the meantime.
void CProgressDlgBase::ReEnableOwner() {
    if (m_bOwnerDisabled && m_pOwner)
        m_pOwner->setEnabled(true);
    m_bOwnerDisabled = false;
}

// User input is let through too, so slots and close events can run inside this call. Code that
// reports progress must expect its surroundings to have changed when it returns.
void CProgressDlgBase::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

QProgressBar* MakeBar(QWidget* parent, int lower, int upper) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("id1003"));
    bar->setTextVisible(false);
    bar->setRange(lower, upper);
    bar->setValue(lower);
    bar->setMinimumWidth(260);
    return bar;
}

// The bar's range; an empty range would make the bar a busy indicator.
void SetBarRange(QProgressBar* bar, int lower, int upper) {
    bar->setRange(lower, qMax(upper, lower + 1));
}

QLabel* MakeMessage(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("id1005"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// CaptionText is static, so it can be called here before the base class is constructed.
CPercentProgressDlg::CPercentProgressDlg(int captionId) : CPercentProgressDlg(CaptionText(captionId)) {}

CPercentProgressDlg::CPercentProgressDlg(const QString& caption) : CProgressDlgBase(caption) {
    setObjectName(QStringLiteral("CPercentProgressDlg"));
    // CustomizeWindowHint drops the default title bar buttons; with the title hint alone there is
    // no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_wndProgress = MakeBar(this, m_nLower, m_nUpper);
    m_wndPercent = new QLabel(QStringLiteral(" 0 %"), this);
    m_wndPercent->setObjectName(QStringLiteral("id1004"));
    // Room for the widest text is reserved at the start, so the bar does not change its length
    // when the percentage goes from one digit to three.
    m_wndPercent->setMinimumWidth(m_wndPercent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    m_wndPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_wndMessage = MakeMessage(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_wndProgress, 1);
    row->addWidget(m_wndPercent);
    layout->addLayout(row);
    layout->addWidget(m_wndMessage);
}

CPercentProgressDlg::~CPercentProgressDlg() {
    hide();
    ReEnableOwner();
}

// The bounds are applied again and the bar put at its start, so a SetRange made before Create
// counts.
bool CPercentProgressDlg::Create(QWidget* owner) {
    SetBarRange(m_wndProgress, m_nLower, m_nUpper);
    m_wndProgress->setValue(m_nLower);
    return CreateOver(owner);
}

void CPercentProgressDlg::SetMessage(const QString& text) {
    m_wndMessage->setText(text);
}

void CPercentProgressDlg::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    SetBarRange(m_wndProgress, lower, upper);
}

// Integer division rounds down: 199 in 0 to 200 gives 99%, and 200 gives 100%. Past the end the
// remainder is taken, so 250 in the same range is 125 and reads 25%. The 64-bit arithmetic matters
// because a position above about 21 million times 100 no longer fits an int.
QString CPercentProgressDlg::PercentText(int position, int lower, int upper) {
    qint64 percent;
    if (upper == lower)
        percent = position < lower ? 0 : 100;
    else
        percent = (qint64(position) - lower) * 100 / (qint64(upper) - lower);
    // Follows the bar when it wraps past its end.
    if (percent != 100)
        percent %= 100;
    return QString::asprintf("%d%c", int(percent), '%');
}

void CPercentProgressDlg::SetPos(int position) {
    PumpMessages();
    // QProgressBar ignores a value outside its range, so the position is bounded first. The text
    // below is worked out from the position as given.
    m_wndProgress->setValue(qBound(m_wndProgress->minimum(), position, m_wndProgress->maximum()));
    const QString text = PercentText(position, m_nLower, m_nUpper);
    // Many positions share one percentage; skipping equal texts saves the label needless layout
    // and painting.
    if (text != m_wndPercent->text())
        m_wndPercent->setText(text);
}

void CPercentProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

CCancelProgressDlg::CCancelProgressDlg(int captionId) : CProgressDlgBase(CaptionText(captionId)) {
    setObjectName(QStringLiteral("CCancelProgressDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_wndMessage = MakeMessage(this);
    // One line of a count changing every few rows: a wrapping label would have the window lay
    // out its height again for each count.
    m_wndMessage->setWordWrap(false);
    m_wndProgress = MakeBar(this, 0, 100);
    m_wndCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_wndCancel->setObjectName(QStringLiteral("id2"));
    connect(m_wndCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndMessage);
    layout->addWidget(m_wndProgress);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_wndCancel);
    row->addStretch(1);
    layout->addLayout(row);
}

CCancelProgressDlg::~CCancelProgressDlg() {
    DestroyWindow();
}

bool CCancelProgressDlg::Create(QWidget* owner) {
    return CreateOver(owner);
}

void CCancelProgressDlg::SetMessage(const QString& text) {
    m_wndMessage->setText(text);
}

// Events go first, so that a click still waiting in the queue sets m_bCancel before it is read.
// Reading clears the flag, so a press is reported once and the caller must act on it then.
bool CCancelProgressDlg::CheckCancelButton() {
    PumpMessages();
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

// The owner is enabled before this window goes, because a disabled window cannot take over the
// activation.
void CCancelProgressDlg::DestroyWindow() {
    ReEnableOwner();
    hide();
}

void CCancelProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}

namespace {

// Holds the dialog by value, so deleting the interface object also ends the dialog and gives the
// main window its input back. A constructor cannot return Create's result, so it is kept for
// Shown().
class CPercentProgressWindow : public IPercentProgress {
public:
    explicit CPercentProgressWindow(const QString& caption) : m_dlg(caption) {
        m_bShown = m_dlg.Create(GetMainFrame());
    }
    void SetRange(int lower, int upper) override { m_dlg.SetRange(lower, upper); }
    void SetMessage(const QString& text) override { m_dlg.SetMessage(text); }
    void SetPos(int position) override { m_dlg.SetPos(position); }
    bool Shown() const { return m_bShown; }

private:
    CPercentProgressDlg m_dlg;
    bool m_bShown = false;
};

} // namespace

std::unique_ptr<IPercentProgress> OpenPercentProgressDlg(const QString& caption) {
    // Without a main window (scheduled runs, tests) the work goes on without a window.
    if (!GetMainFrame())
        return nullptr;
    auto window = std::make_unique<CPercentProgressWindow>(caption);
    if (!window->Shown())
        return nullptr;
    return window;
}
