// Operator accounts of the program folder's Operators.ini: names, hashed passwords and rights.
// The stored form of a password is never handed out.

#pragma once

#include <QString>

// One operator account of the twenty kept in Operators.ini in the program folder, section
// "Operator <slot>": name, password in its stored form, administrator flag and the six rights, each
// keyed by its right name. Every change goes to the file at once. Passwords are stored as salted
// yescrypt hashes; a value without the hash marker is a clear-text password from an older file.
inline constexpr int OPERATOR_RIGHT_COUNT = 6;
inline constexpr int OPERATOR_SLOT_COUNT = 20;

class COperator {
public:
    virtual ~COperator() = default;

    // Reads the slot; false (and index -1) when its name is empty or the file cannot be read.
    bool Load(int slot);
    // Slot -1 selects no account and reads nothing.
    bool Select(int slot);
    // Writes name, password (hashed first when it is still clear text) and administrator flag.
    bool Save();
    // Takes the first free slot for a new account without password, rights or administrator flag.
    // Answers the slot, or -1 when all twenty are used (nothing is written then).
    int Add(const QString& name);
    // Frees the slot: name, password, administrator flag and the six rights are cleared.
    bool Clear();
    bool Delete() { return Clear(); }
    bool SetName(const QString& name);
    // Stores the hash of the password; an empty password leaves the account without one.
    bool SetPassword(const QString& password);
    bool SetAdministrator(int flag);
    bool WriteRight(const QString& rightName, int value);
    int ReadRight(const QString& rightName) const;

    QString GetName() const { return m_strName; }
    int GetIndex() const { return m_nIndex; }
    bool CheckPassword(const QString& entry) const;
    // The stored password is still clear text (an older file).
    bool IsPasswordClearText() const;
    // Replaces a clear-text password that the entry matches by its hash, touching only that line.
    bool UpgradePassword(const QString& entry);

    bool GetRight(int n) const { return n >= 0 && n < OPERATOR_RIGHT_COUNT && m_anRights[n] != 0; }
    bool IsAdministrator() const { return m_bAdministrator != 0; }
    // Any right 0-5 when no slot is selected or for an administrator, else the operator's own flag.
    bool CanDo(int n) const {
        if (n < 0 || n >= OPERATOR_RIGHT_COUNT)
            return false;
        return m_nIndex == -1 || IsAdministrator() || GetRight(n);
    }
    bool HasAnyRight() const;

    static QString GetIniPath();
    // The file is there but cannot be read: nobody may log in.
    static bool IsFileUnreadable();
    static QString SectionName(int slot);
    static QString HashPassword(const QString& password);
    static bool IsHashed(const QString& stored);

    int m_nIndex = -1; // slot 0-19, -1 none selected
    QString m_strName;

private:
    bool WriteRights(int value);

    // The stored form; no operation hands it out.
    QString m_strPassword;

public:
    int m_anRights[OPERATOR_RIGHT_COUNT] = {};
    int m_bAdministrator = 1;
};
