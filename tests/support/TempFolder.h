// A scratch folder that is removed with the test.
#pragma once

#include <QString>
#include <QTemporaryDir>

// A scratch folder that disappears with the test.
class TempFolder {
public:
    TempFolder() { m_dir.setAutoRemove(true); }
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
