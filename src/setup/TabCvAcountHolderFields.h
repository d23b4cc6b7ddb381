// The setup page that names the four custom cardholder fields of the installation.

#pragma once

#include <QWidget>
#include <array>

class QLineEdit;

// The setup page of the four custom cardholder field labels. Only an operator who may configure the
// installation (right 4) can edit them.
class CTabCvAcountHolderFields : public QWidget {
    Q_OBJECT
public:
    explicit CTabCvAcountHolderFields(QWidget* parent = nullptr);

    // Puts the members into the edits.
    void UpdateControls();
    // Takes the edits into the members.
    void TakeControls();

    std::array<QString, 4> m_astrLabels;

private:
    std::array<QLineEdit*, 4> m_edits{};
};
