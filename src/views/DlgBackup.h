// The dialogs of the Backup, Save As and Migrate commands: the name and folder of a backup, the name
// and folder of a copy of the open installation, and the earlier version whose backup is migrated.

#pragma once

#include "application/InstallationBackup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgBackup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgBackup(QWidget* parent = nullptr);

    QString m_strName;
    QString m_strFolder;
    CInstallationBackup m_backup;

    void accept() override;
    void OnBrowse();

private:
    QLineEdit* m_name;
    QLineEdit* m_folder;
};

class CDlgSaveAs : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSaveAs(QWidget* parent = nullptr);

    QString m_strInstallationName;
    QString m_strFolder;

    // Puts the members into the controls (the command fills them before showing the dialog).
    void UpdateControls();
    void accept() override;
    void OnBrowse();
    // A name by the new-installation rule and a full folder path; show says why not.
    static bool CheckSaveAs(const QString& name, const QString& folder, bool show);

private:
    QLineEdit* m_name;
    QLineEdit* m_folder;
    QString m_strNameBefore;
};

class CDlgMigrate : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMigrate(QWidget* parent = nullptr);

    QString m_strParentFolder;
    QString m_strBackupsFolder;
    CInstallationBackup m_backup;
    int m_nVersion = -1;
    QString m_strDestination;

    void OnVersionChanged(int index);
    void OnBrowse();
    void accept() override;

private:
    QComboBox* m_versions;
    QLabel* m_destination;
    QPushButton* m_browse;
    QPushButton* m_start;
};
