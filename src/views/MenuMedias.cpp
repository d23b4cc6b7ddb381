// The media menu (F4): transmitters, cards, entry codes and directory codes; each button puts its
// view into the right pane.

#include "views/MenuMedias.h"

#include "views/IconButton.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// The view is held by class name, so OnButton can test at the click whether it exists. The title
// number goes to SetRightPane along with it.
struct MediaButton {
    int id;
    const char* caption;
    int icon;
    const char* viewClass;
    int title;
};

// From top to bottom.
const MediaButton kButtons[CMenuMedias::BUTTON_COUNT] = {
    {1425, "Transmitters", 341, "CRPTransmitters", 7},
    {1424, "Cards", 328, "CRPCards", 6},
    {1426, "Entry Codes", 353, "CRPEntryCodes", 8},
    {1427, "Directory Codes", 340, "CRPPhoneEntryNumbers", 9},
};

constexpr int kIconSize = 32;

} // namespace

CMenuMedias::CMenuMedias(QWidget* parent) : QWidget(parent) {
    // 102 by 30 dialog units in the form's font.
    const QFontMetrics metrics(font());
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the font height. With 6 and 16 pixels this gives 153 by 60. Multiplying before
    // dividing keeps the fraction from being lost early.
    const int width = 102 * metrics.averageCharWidth() / 4;
    const int height = 30 * metrics.height() / 8;
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        auto* button = new CIconButton(this);
        button->setObjectName(QStringLiteral("id%1").arg(kButtons[i].id));
        // The dialog size is a minimum. A caption 120 pixels wide needs 32 + 20 + 120 = 172 and so
        // widens a 153 pixel button.
        button->setFixedSize(
            qMax(width, kIconSize + 20 + metrics.horizontalAdvance(QString::fromLatin1(kButtons[i].caption))),
            qMax(height, kIconSize + 8));
        button->SetIconAndText(kButtons[i].icon, QString::fromLatin1(kButtons[i].caption), kIconSize);
        connect(button, &QPushButton::clicked, this, [this, i] { OnButton(i); });
        layout->addWidget(button);
        m_buttons[i] = button;
    }
}

// The position indexes kButtons without a range check; the constructor passes 0 to 3.
void CMenuMedias::OnButton(int position) {
    const MediaButton& b = kButtons[position];
    const QString viewClass = QString::fromLatin1(b.viewClass);
    CMainFrame* frame = GetMainFrame();
    if (!frame || !CViewClasses::Exists(viewClass))
        return;
    // Set only after the checks above, so no early return can leave the wait cursor behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frame->SetRightPane(b.title, viewClass);
    QApplication::restoreOverrideCursor();
}
