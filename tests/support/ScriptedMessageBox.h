// Message boxes recorded and answered from a script, so a test sees every text the user is shown.
#pragma once

#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>
#include <deque>

// Records every box and answers from a queue. A box with no answer queued fails the test,
// except that boxes with only an OK button may be allowed to pass unanswered.
class ScriptedMessageBox : public CMessageBoxService {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned int type;
    };

    ScriptedMessageBox();
    ~ScriptedMessageBox() override;

    int Show(const QString& text, const QString& caption, unsigned int type) override;

    void Answer(int answer) { m_answers.push_back(answer); }
    void AllowOkBoxes(bool allow = true) { m_allowOk = allow; }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    QStringList Texts() const;
    int Count() const { return int(m_boxes.size()); }
    void Clear() { m_boxes.clear(); }
    size_t PendingAnswers() const { return m_answers.size(); }

private:
    CMessageBoxService* m_previous;
    std::deque<int> m_answers;
    std::vector<Box> m_boxes;
    bool m_allowOk = false;
};

// The service a test program starts with: any box is a failure unless a test scripts it.
class UnexpectedMessageBox : public CMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned int type) override;
};
