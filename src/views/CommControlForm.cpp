#include "views/CommControlForm.h"

int g_nNakCount = 0;

CCommControlForm::CCommControlForm(QWidget* parent) : QWidget(parent) {}

// Without a link there is nothing to disconnect, queue, or count.
void CCommControlForm::DisconnectFromNet() {
    m_bConnected = 0;
}

void CCommControlForm::ProcessQueue() {}

void CCommControlForm::ShowNakCount(int) {}

void CCommControlForm::ClearNakCount() {}
