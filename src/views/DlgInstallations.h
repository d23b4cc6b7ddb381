// The dialogs around the installations list: the window of installation icons (which in its second
// mode lists the backups to restore), the start-up choice between opening and creating an
// installation, and the name of a new installation.

#pragma once

#include "application/InstallationBackup.h"

#include <QDialog>

struct CCommandLine;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

class CDlgInstallations : public QDialog {
    Q_OBJECT
public:
    enum : int { MODE_OPEN = 0, MODE_RESTORE = 1 };
    static constexpr int MAX_ICONS = 99;

    explicit CDlgInstallations(int mode, QWidget* parent = nullptr);

    // After OK in the open mode: the chosen installation file.
    QString m_strPath;

    void accept() override;
    void OnBrowse();
    void OnCopy();
    void OnDelete();
    void OnProperties();

    QListWidget* List() const { return m_list; }

private:
    void FillInstallations(bool removeMissing);
    void FillBackups();
    void AddIcon(const QString& label, int slot);
    int SelectedSlot() const;
    void OnLabelEdited(QListWidgetItem* item);
    void ShowMenu(const QPoint& point);

    int m_nMode;
    QListWidget* m_list;
    bool m_bFilling = false;
    CInstallationBackup m_backup;
    // Backups chosen through Browse that the list could not take carry their description here.
    QHash<int, QString> m_browsedBackups;
};

class CDlgOpenInstallation : public QDialog {
    Q_OBJECT
public:
    CDlgOpenInstallation(CCommandLine& cmd, QWidget* parent = nullptr);
    void accept() override;

private:
    CCommandLine& m_cmd;
    QRadioButton* m_open;
    QRadioButton* m_new;
};

// The check of a name edit as it is typed, shared by the New Installation and Save As dialogs: a
// refused character is said and the edit goes back to the text before; true when refused.
bool RefuseNameCharacters(QLineEdit* edit, const QString& text, QString& before);

class CDlgNewInstallation : public QDialog {
    Q_OBJECT
public:
    static constexpr int MAX_NAME = 24;

    explicit CDlgNewInstallation(QWidget* parent = nullptr);
    QString m_strName;
    void accept() override;

private:
    void OnChange(const QString& text);
    QLineEdit* m_edit;
    QString m_strBefore;
};
