// The wait cursor while the installation's tables are read or walked at length; it shows nothing
// when the program runs without a window system.

#pragma once

#include <QCursor>
#include <QGuiApplication>

// The wait cursor while a recordset is read again; nothing when there is no window system.
class CBusyCursor {
public:
    CBusyCursor() : m_bShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_bShown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CBusyCursor() {
        if (m_bShown)
            QGuiApplication::restoreOverrideCursor();
    }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    bool m_bShown;
};
