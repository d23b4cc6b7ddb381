// The user's settings and the program folder moved to a scratch folder, so no test touches the
// real user's settings.
#pragma once

#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QtGlobal>

// Points the user's settings store and the program folder ($CORVANE_HOME) at a scratch folder for
// the life of the object, so that no test touches the real user's settings.
class TempSettings {
public:
    TempSettings()
        : m_oldHome(qgetenv("CORVANE_HOME")), m_hadHome(qEnvironmentVariableIsSet("CORVANE_HOME")) {
        CSettingsStore::SetUserFolder(m_folder.File(QStringLiteral("config")));
        qputenv("CORVANE_HOME", m_folder.File(QStringLiteral("home")).toUtf8());
    }
    ~TempSettings() {
        CSettingsStore::SetUserFolder(QStringLiteral("/nonexistent/corvane-test-settings"));
        if (m_hadHome)
            qputenv("CORVANE_HOME", m_oldHome);
        else
            qunsetenv("CORVANE_HOME");
    }
    QString Home() const { return m_folder.File(QStringLiteral("home")); }
    QString StoreFile() const { return CSettingsStore().FileName(); }

private:
    TempFolder m_folder;
    QByteArray m_oldHome;
    bool m_hadHome;
};
