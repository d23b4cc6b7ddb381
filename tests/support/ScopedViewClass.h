// The view-class registry kept for one scope, so a test may register stand-ins.
#pragma once

// Keeps the view-class registry for one scope: a test may register stand-ins or remove classes, and
// the program's own registrations (views and setup forms alike) are back when it ends.

#include "views/ViewClasses.h"

#include <QHash>

class CSavedViewClasses {
public:
    CSavedViewClasses() {
        for (const QString& name : CViewClasses::Names())
            m_saved.insert(name, CViewClasses::Find(name));
    }
    ~CSavedViewClasses() {
        for (const QString& name : CViewClasses::Names())
            CViewClasses::Unregister(name);
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            CViewClasses::Register(it.key(), it.value());
    }
    CSavedViewClasses(const CSavedViewClasses&) = delete;
    CSavedViewClasses& operator=(const CSavedViewClasses&) = delete;

private:
    QHash<QString, CViewClasses::Factory> m_saved;
};
