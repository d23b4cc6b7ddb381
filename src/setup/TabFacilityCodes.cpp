// The site and facility codes page: six number boxes checked on every keystroke, written into the
// settings image on Save.

#include "setup/TabFacilityCodes.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "setup/NumberBoxes.h"
#include "views/IntEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Loads six numeric codes from the document into m_anValues, shows them in boxes, and writes them
// back on Save. The same GetSet calls serve both ways, reading when the last argument is true and
// writing when it is false. The EBox values index kBoxes, m_boxes and m_anValues alike, so all
// three must keep the same order; kShownOrder alone decides how the rows appear.
enum EBox { CARD1, CARD2, CARD3, CARD4, SITE, TRANSMITTER };

// The id becomes the box's object name, and maximum is the top of a range that starts at 0.
struct SBox {
    const char* label;
    int id;
    int maximum;
};
// In exchange order.
constexpr SBox kBoxes[6] = {
    {"Card Facility Code 1:", 1139, 255}, {"Card Facility Code 2:", 1146, 255},
    {"Card Facility Code 3:", 1274, 255}, {"Card Facility Code 4:", 1157, 255},
    {"System Site Code:", 1273, 65535},   {"Transmitter Facility Code:", 1127, 255},
};
// As the page shows them, top to bottom.
constexpr EBox kShownOrder[6] = {SITE, TRANSMITTER, CARD1, CARD2, CARD3, CARD4};

} // namespace

CTabFacilityCodes::CTabFacilityCodes(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabFacilityCodes"));
    for (const SBox& b : kBoxes) {
        auto* box = new CIntEdit(this);
        box->setObjectName(QStringLiteral("id%1").arg(b.id));
        box->SetRange(0, b.maximum);
        box->setMaximumWidth(90);
        m_boxes.push_back(box);
    }
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (EBox e : kShownOrder)
        form->addRow(QString::fromLatin1(kBoxes[e].label), m_boxes[size_t(e)]);
    outer->addLayout(form);
    outer->addStretch(1);

    // Page start.
    if (m_pDoc) {
        // Card code n sits at CARD1 + n - 1, so n = 3 gives index 2, CARD3. Without a document the
        // values stay at their initial zeros.
        for (int n = 1; n <= 4; ++n)
            m_pDoc->GetSetCardFacility(n, &m_anValues[size_t(CARD1 + n - 1)], true);
        m_pDoc->GetSetTransmitterFacility(&m_anValues[TRANSMITTER], true);
        m_pDoc->GetSetSystemSiteCode(&m_anValues[SITE], true);
    }
    for (CIntEdit* box : m_boxes)
        box->setEnabled(AfxCanOperatorDo(5));
    ShowNumberBoxes(m_boxes, m_anValues);
    // Qt emits textEdited for the user's typing but not for setText, so filling a box from code
    // does not start a check.
    for (CIntEdit* box : m_boxes)
        connect(box, &QLineEdit::textEdited, this, [this, box] { OnChange(box); });
}

void CTabFacilityCodes::OnChange(CIntEdit* box) {
    CheckNumberBoxes(m_boxes, m_anValues, box);
}

void CTabFacilityCodes::Save() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    // No single box is being edited here, hence the null. The check comes before the writes
    // because those take their numbers from m_anValues, not from the boxes.
    CheckNumberBoxes(m_boxes, m_anValues, nullptr);
    for (int n = 1; n <= 4; ++n)
        m_pDoc->GetSetCardFacility(n, &m_anValues[size_t(CARD1 + n - 1)], false);
    m_pDoc->GetSetTransmitterFacility(&m_anValues[TRANSMITTER], false);
    m_pDoc->GetSetSystemSiteCode(&m_anValues[SITE], false);
}
