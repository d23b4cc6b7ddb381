// Message boxes answered from a queue and recorded, and the service that fails any unexpected box.
#include "support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

// Takes over as the message box service for the object's life, recording each box before choosing
// its answer. The destructor puts back the service found here, so nested objects must end in
// reverse order.
ScriptedMessageBox::ScriptedMessageBox() : m_previous(GetMessageBoxService()) {
    SetMessageBoxService(this);
}

ScriptedMessageBox::~ScriptedMessageBox() {
    SetMessageBoxService(m_previous);
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " scripted answers were never used";
}

int ScriptedMessageBox::Show(const QString& text, const QString& caption, unsigned int type) {
    m_boxes.push_back({text, caption, type});
    // A queued answer is used first, even for an OK box that AllowOkBoxes would let pass.
    if (!m_answers.empty()) {
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    if (m_allowOk && (type & MB_TYPEMASK) == MB_OK)
        return IDOK;
    ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    // ADD_FAILURE does not end the test, so the calling code still needs an answer to go on with.
    return DefaultAnswer(type);
}

QStringList ScriptedMessageBox::Texts() const {
    QStringList texts;
    for (const Box& box : m_boxes)
        texts << box.text;
    return texts;
}

int UnexpectedMessageBox::Show(const QString& text, const QString&, unsigned int type) {
    ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    return DefaultAnswer(type);
}
