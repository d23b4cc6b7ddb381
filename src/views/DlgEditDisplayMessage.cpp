// The display message editor: each line is a row of character cells as wide as the panel's display,
// 16 or 20, so every position keeps its place; lines come back padded, without "|".

#include "views/DlgEditDisplayMessage.h"

#include "application/CVApp.h"
#include "platform/MessageBox.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Edits two display lines in place, cell by cell, and hands them back at the display's full width.
// CDisplayLineEdit keeps its text in a string whose length is the width, so its methods may
// replace characters but never insert or remove them. The dialog loads the caller's texts once
// through OnInitDialog, after which the cells hold the working copy; SetWidth and Center read from
// them and lay them out again. The caller's strings change only in OnOK. The chosen width is also
// kept in theApp's program settings, which decide the size at the next opening.
constexpr int kMessageLength = 24;

QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

// A line read back from its cells: every "|" removed, as wide as the display.
QString ReadBack(const CDisplayLineEdit* line) {
    // Removing a "|" closes the gap, so the text after it moves one place left and a blank is
    // added at the end: "AB|CD" in 16 cells comes back as "ABCD" and 12 blanks.
    QString text = line->Line();
    text.remove(u'|');
    return text.leftJustified(line->Width(), u' ');
}

} // namespace

// --- One line of cells ---

CDisplayLineEdit::CDisplayLineEdit(QWidget* parent) : QWidget(parent) {
    // Characters are taken from keyPressEvent alone, so input methods are kept off. The strong
    // focus policy lets the line be reached by Tab as well as by a click.
    setFocusPolicy(Qt::StrongFocus);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

// The length of m_strCells is the width from here on, and Width() has no other source. The cursor
// may stand at width, one past the last cell; going from 20 to 16 cells, a cursor at 18 is brought
// back to 16.
void CDisplayLineEdit::SetLine(const QString& line, int width) {
    m_strCells = line.left(width).leftJustified(width, u' ');
    m_nCursor = qMin(m_nCursor, width);
    updateGeometry();
    update();
}

// "W" stands in for the widest character, with 6 pixels of room. Painting, mouse hits and the size
// hint all use this one value and must go on sharing it.
int CDisplayLineEdit::CellWidth() const {
    return fontMetrics().horizontalAdvance(u'W') + 6;
}

// The extra pixel each way is for the closing border, which drawRect puts just outside the last
// cell; the 9 is the 8 used in paintEvent plus that pixel. Before SetLine there are no cells, and
// one is assumed.
QSize CDisplayLineEdit::sizeHint() const {
    return {CellWidth() * qMax(1, Width()) + 1, fontMetrics().height() + 9};
}

void CDisplayLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int cell = CellWidth();
    const int height = fontMetrics().height() + 8;
    painter.fillRect(QRect(0, 0, cell * Width(), height), palette().base());
    for (int i = 0; i < Width(); ++i) {
        const QRect r(i * cell, 0, cell, height);
        // The highlight starts one pixel in, clear of the cell's left and top border. With the
        // cursor at Width() no cell matches and none is highlighted.
        if (hasFocus() && i == m_nCursor)
            painter.fillRect(r.adjusted(1, 1, 0, 0), palette().highlight());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(r);
        painter.setPen(hasFocus() && i == m_nCursor ? palette().color(QPalette::HighlightedText)
                                                    : palette().color(QPalette::Text));
        painter.drawText(r, Qt::AlignCenter, QString(m_strCells.at(i)));
    }
}

// The cursor moves between 0 and Width(), and every edit overwrites a cell, so no key shifts the
// text behind it.
void CDisplayLineEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Left:
        m_nCursor = qMax(0, m_nCursor - 1);
        break;
    case Qt::Key_Right:
        m_nCursor = qMin(Width(), m_nCursor + 1);
        break;
    case Qt::Key_Home:
        m_nCursor = 0;
        break;
    case Qt::Key_End:
        m_nCursor = Width();
        break;
    // Backspace steps left and blanks that cell; Delete blanks the cell under the cursor and
    // stays. Neither pulls the rest of the line along.
    case Qt::Key_Backspace:
        if (m_nCursor > 0)
            m_strCells[--m_nCursor] = u' ';
        break;
    case Qt::Key_Delete:
        if (m_nCursor < Width())
            m_strCells[m_nCursor] = u' ';
        break;
    default:
        // Takes exactly one printable character; control characters such as Enter's fall through.
        // Once the cursor is past the last cell the character is swallowed: after 16 characters in
        // 16 cells a seventeenth changes nothing.
        if (text.size() == 1 && text.at(0).isPrint()) {
            if (m_nCursor < Width())
                m_strCells[m_nCursor++] = text.at(0);
            break;
        }
        // Keys not used here go to the base class, which ignores them, so that Enter and Escape
        // still reach the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

void CDisplayLineEdit::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // With cells 14 pixels wide, a click at x = 30 picks cell 2. The bounds keep clicks on a real
    // cell; qMax covers a line without cells, where Width() - 1 would be negative.
    m_nCursor = qBound(0, int(event->position().x()) / CellWidth(), qMax(0, Width() - 1));
    update();
}

// The cursor cell is painted only with the focus, so gaining it calls for a repaint, as losing it
// does.
void CDisplayLineEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CDisplayLineEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// --- The dialog ---

CDlgEditDisplayMessage::CDlgEditDisplayMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgEditDisplayMessage"));
    setWindowTitle(QStringLiteral("Edit Display message..."));
    auto* outer = new QVBoxLayout(this);
    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    auto* grid = new QGridLayout(display);
    m_wndTopNumber = new QLabel(display);
    m_wndTopNumber->setObjectName(Id(1681));
    m_wndTop = new CDisplayLineEdit(display);
    m_wndTop->setObjectName(Id(1261));
    auto* centerTop = new QPushButton(QStringLiteral("Center"), display);
    centerTop->setObjectName(Id(1020));
    m_wndBottomNumber = new QLabel(display);
    m_wndBottomNumber->setObjectName(Id(1682));
    m_wndBottom = new CDisplayLineEdit(display);
    m_wndBottom->setObjectName(Id(1262));
    auto* centerBottom = new QPushButton(QStringLiteral("Center"), display);
    centerBottom->setObjectName(Id(1021));
    grid->addWidget(m_wndTopNumber, 0, 0);
    grid->addWidget(m_wndTop, 0, 1, Qt::AlignLeft);
    grid->addWidget(centerTop, 0, 2);
    grid->addWidget(m_wndBottomNumber, 1, 0);
    grid->addWidget(m_wndBottom, 1, 1, Qt::AlignLeft);
    grid->addWidget(centerBottom, 1, 2);
    grid->setColumnStretch(1, 1);
    outer->addWidget(display);

    auto* size = new QGroupBox(QStringLiteral("Display Size"), this);
    auto* sizeLayout = new QVBoxLayout(size);
    auto* note = new QLabel(
        QStringLiteral("For Corvane to center the display message please check the size of your display"),
        size);
    note->setWordWrap(true);
    sizeLayout->addWidget(note);
    m_rad16 = new QRadioButton(QStringLiteral("&Nuvex I / 16 Characters"), size);
    m_rad16->setObjectName(Id(1259));
    m_rad20 = new QRadioButton(QStringLiteral("&Nuvex II / 20 Characters"), size);
    m_rad20->setObjectName(Id(1258));
    sizeLayout->addWidget(m_rad16);
    sizeLayout->addWidget(m_rad20);
    outer->addWidget(size);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(Id(1));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Id(2));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(centerTop, &QPushButton::clicked, this, &CDlgEditDisplayMessage::OnCenterTop);
    connect(centerBottom, &QPushButton::clicked, this, &CDlgEditDisplayMessage::OnCenterBottom);
    // clicked comes from the user and not from setChecked, which is why OnInitDialog calls
    // OnDisplay16 or OnDisplay20 itself after checking a button.
    connect(m_rad16, &QRadioButton::clicked, this, &CDlgEditDisplayMessage::OnDisplay16);
    connect(m_rad20, &QRadioButton::clicked, this, &CDlgEditDisplayMessage::OnDisplay20);
    connect(ok, &QPushButton::clicked, this, &CDlgEditDisplayMessage::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs before the base class shows the dialog, so the cells have their width and text when it
// first appears.
void CDlgEditDisplayMessage::showEvent(QShowEvent* event) {
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgEditDisplayMessage::OnInitDialog() {
    // Must be set first: OnDisplay16 and OnDisplay20 call OnInitDialog while the flag is false,
    // and the two would call each other without end.
    m_bInitialised = true;
    m_wndTopNumber->setText(QString::asprintf("# %d", m_nTopNumber));
    m_wndBottomNumber->setText(QString::asprintf("# %d", m_nBottomNumber));
    if (theApp.m_acbProgramSetting.m_b20CharDisplay == 1) {
        m_rad20->setChecked(true);
        OnDisplay20();
    } else {
        m_rad16->setChecked(true);
        OnDisplay16();
    }
}

void CDlgEditDisplayMessage::SetWidth(int width) {
    // What has been typed so far is kept: the cells are read back before they are laid out again.
    const QString top = m_wndTop->Width() > 0 ? ReadBack(m_wndTop) : m_strTop;
    const QString bottom = m_wndBottom->Width() > 0 ? ReadBack(m_wndBottom) : m_strBottom;
    // Cells beyond the new width are dropped: after going from 20 to 16 and back, the last four
    // are blank.
    m_wndTop->SetLine(top, width);
    m_wndBottom->SetLine(bottom, width);
    adjustSize();
}

void CDlgEditDisplayMessage::OnDisplay16() {
    if (!m_bInitialised)
        OnInitDialog();
    SetWidth(16);
    theApp.m_acbProgramSetting.m_b20CharDisplay = 0;
}

void CDlgEditDisplayMessage::OnDisplay20() {
    if (!m_bInitialised)
        OnInitDialog();
    SetWidth(20);
    theApp.m_acbProgramSetting.m_b20CharDisplay = 1;
}

// "WELCOME" has 7 characters: on 16 cells it starts at (16 - 7) / 2 = 4, leaving 4 blanks before
// it and 5 after; an odd blank goes to the right. Blanks at either end and every "|" are removed
// before measuring, so they do not count towards the width.
bool CDlgEditDisplayMessage::CenterLine(QString& line, int width) {
    QString text = line;
    text.remove(u'|');
    text = text.trimmed();
    if (text.size() > width)
        return false;
    // The work line is 24 blanks and is cut to the width at the end, so the width must not exceed
    // kMessageLength.
    QString centred(kMessageLength, u' ');
    centred.replace((width - int(text.size())) / 2, int(text.size()), text);
    line = centred.left(width);
    return true;
}

void CDlgEditDisplayMessage::Center(CDisplayLineEdit* edit) {
    QString line = edit->Line();
    if (!CenterLine(line, edit->Width())) {
        AfxMessageBox(QStringLiteral(
            "The message is too long for this display.\nPlease edit the message and try again."));
        return;
    }
    edit->SetLine(line, edit->Width());
}

void CDlgEditDisplayMessage::OnCenterTop() {
    Center(m_wndTop);
}

void CDlgEditDisplayMessage::OnCenterBottom() {
    Center(m_wndBottom);
}

// The guard matters when OK is called on a dialog that was never shown: without it the lines would
// have no cells, and the caller's texts would come back empty.
void CDlgEditDisplayMessage::OnOK() {
    if (!m_bInitialised)
        OnInitDialog();
    m_strTop = ReadBack(m_wndTop);
    m_strBottom = ReadBack(m_wndBottom);
    accept();
}
