// Small helpers the whole program shares: operator rights, boxes with one argument, error texts,
// and the node picked for a whole reprogramming.

#pragma once

#include <QString>

// The node that "Reprogram entire node" picked: rebuilding and queueing limit themselves to it when
// the count is exactly 1.
struct CProgramTarget {
    int m_nCount = 0;
    unsigned char m_ucNet = 0;  // 1-8
    unsigned char m_ucNode = 0; // 1-8
};

extern CProgramTarget g_programTarget;
void ResetProgramTarget();

// Rights 0-5 in the order of the six right names; 6 the administrator functions.
bool AfxCanOperatorDo(int n);

// Shows the format with its first "%s" replaced by the argument ("%%" gives "%") in a plain box.
int MessageBoxF(const QString& format, const QString& arg);

// Shows the system's text for the calling thread's last error (errno), captioned "Error".
void ShowLastError();

// "Unable to write <path>" with the exclamation icon: a file the user's change did not reach.
void ReportUnableToWrite(const QString& path);
