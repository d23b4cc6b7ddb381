// The wizard that learns a controller which answers polls but has no row yet: page 1 names the
// controller and its four channels, page 2 reads the first 512 bytes of its memory for the module
// size and firmware and checks that the module holds the installation's data. The caller learns the
// node when the wizard ends with Finish.

#pragma once

#include "platform/WindowMessage.h"

#include <QString>
#include <QWizard>
#include <QWizardPage>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;

class CWizardNewNode1 : public QWizardPage {
    Q_OBJECT
public:
    explicit CWizardNewNode1(QWidget* parent = nullptr);

    static constexpr int NAME_LENGTH = 24;

    QString m_strStepTitle;
    QString ControllerName() const;
    // Channels A-D (0-3).
    QString ChannelName(int channel) const;

    QLineEdit* m_editName;
    std::array<QLineEdit*, 4> m_editChannels{};

protected:
    void initializePage() override;
    bool validatePage() override;
};

class CWizardNewNode2 : public QWizardPage, public CMessageReceiver {
    Q_OBJECT
public:
    CWizardNewNode2(uint8_t net, uint8_t node, QWidget* parent = nullptr);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;
    // The memory reply, from its address byte; memory bytes start at frame byte 2.
    LRESULT OnReceivedModuleInfo(WPARAM length, LPARAM frame);
    LRESULT OnCommProgress(WPARAM code);

    bool isComplete() const override;
    QString SizeText() const;

    QString m_strStepTitle;
    uint8_t m_ucModuleType = 0;
    std::array<char, 3> m_version{{'5', '0', 'e'}};
    uint8_t m_ucNet;
    uint8_t m_ucNode;
    // Read requests queued so far.
    int m_nRequests = 0;

protected:
    void initializePage() override;

private:
    QLabel* m_stSize;
    bool m_bComplete = false;
};

class CNewNodeWizard : public QWizard {
    Q_OBJECT
public:
    CNewNodeWizard(uint8_t net, uint8_t node, QWidget* parent = nullptr);

    CWizardNewNode1* m_pPage1;
    CWizardNewNode2* m_pPage2;
};
