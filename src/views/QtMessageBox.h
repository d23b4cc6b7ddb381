// The message-box service of an interactive run.

#pragma once

#include "platform/MessageBox.h"

#include <memory>

class QAbstractButton;
class QMessageBox;

// The message-box service of an interactive run.
class CQtMessageBoxService : public CMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, unsigned int type) override;

    // The box for a text and a Windows box type: buttons, default button and icon.
    static std::unique_ptr<QMessageBox> MakeBox(const QString& text, const QString& caption,
                                                unsigned int type);
    // The Windows answer (IDOK, IDYES...) for a button of such a box.
    static int Answer(const QMessageBox& box, const QAbstractButton* clicked);
};
