// Reading and writing operator accounts in a file only its owner reads. Passwords are salted hashes
// compared in constant time; an older clear-text one is replaced at its first match.

#include "application/Operator.h"

#include "application/CVApp.h"
#include "database/OptionLists.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <crypt.h>
#include <cstdlib>
#include <cstring>

namespace {

const QString kName = QStringLiteral("Name");
const QString kPassword = QStringLiteral("Password");
const QString kAdministrator = QStringLiteral("Administrator");
// The Windows program read both texts into buffers of this size.
constexpr int kMaxText = 259;
// yescrypt settings and hashes start with this marker.
const QString kHashMarker = QStringLiteral("$y$");

CIniFile OpenOperators() {
    const QString path = COperator::GetIniPath();
    // The file holds the password hashes: nobody but its owner reads it, also one an older version
    // or a copy left open to others.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFileInfo file(path);
    if (file.isFile() && (file.permissions() & others))
        QFile::setPermissions(path, file.permissions() & ~others);
    CIniFile ini(path);
    ini.SetOwnerOnly(true);
    return ini;
}

// Takes as long for a wrong first byte as for a wrong last one.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// crypt_ra's answer for the phrase under the setting (a hash or a salt); empty on failure.
QByteArray Crypt(const QByteArray& phrase, const QByteArray& setting) {
    void* data = nullptr;
    int size = 0;
    const char* hashed = crypt_ra(phrase.constData(), setting.constData(), &data, &size);
    // A failure answers nothing or a text starting with '*', which no setting does.
    QByteArray result;
    if (hashed && hashed[0] != '*')
        result = QByteArray(hashed);
    if (data) {
        // The work area held the phrase.
        explicit_bzero(data, static_cast<size_t>(size));
        std::free(data);
    }
    return result;
}

} // namespace

QString COperator::GetIniPath() {
    const QString folder =
        theApp.m_strProgramFolder.isEmpty() ? QDir::currentPath() : theApp.m_strProgramFolder;
    return folder + QStringLiteral("/Operators.ini");
}

bool COperator::IsFileUnreadable() {
    return CIniFile(GetIniPath()).IsUnreadable();
}

QString COperator::SectionName(int slot) {
    return QString::asprintf("Operator %d", slot);
}

bool COperator::IsHashed(const QString& stored) {
    return stored.startsWith(kHashMarker);
}

QString COperator::HashPassword(const QString& password) {
    char* setting = crypt_gensalt_ra(kHashMarker.toLatin1().constData(), 0, nullptr, 0);
    if (!setting)
        return QString();
    const QByteArray hashed = Crypt(password.toUtf8(), QByteArray(setting));
    std::free(setting);
    return QString::fromLatin1(hashed);
}

bool COperator::Load(int slot) {
    m_nIndex = slot;
    m_strName.clear();
    m_strPassword.clear();
    m_bAdministrator = 0;
    std::fill(std::begin(m_anRights), std::end(m_anRights), 0);
    if (slot < 0 || slot >= OPERATOR_SLOT_COUNT) {
        m_nIndex = -1;
        return false;
    }
    const CIniFile ini = OpenOperators();
    const QString section = SectionName(slot);
    m_strName = ini.GetString(section, kName).left(kMaxText);
    m_strPassword = ini.GetString(section, kPassword).left(kMaxText);
    m_bAdministrator = ini.GetInt(section, kAdministrator, 0);
    for (int n = 0; n < OPERATOR_RIGHT_COUNT; ++n)
        m_anRights[n] = ini.GetInt(section, strPrivilegeNames.Text(n), 0);
    if (m_strName.isEmpty()) {
        m_nIndex = -1;
        return false;
    }
    return true;
}

bool COperator::Select(int slot) {
    if (slot == -1) {
        m_nIndex = -1;
        return true;
    }
    return Load(slot);
}

bool COperator::Save() {
    if (m_nIndex < 0 || m_nIndex >= OPERATOR_SLOT_COUNT)
        return false;
    if (IsPasswordClearText()) {
        const QString hashed = HashPassword(m_strPassword);
        // Never written in the clear again.
        if (hashed.isEmpty())
            return false;
        m_strPassword = hashed;
    }
    CIniFile ini = OpenOperators();
    const QString section = SectionName(m_nIndex);
    return ini.WriteString(section, kName, m_strName) && ini.WriteString(section, kPassword, m_strPassword) &&
           ini.WriteInt(section, kAdministrator, m_bAdministrator);
}

bool COperator::WriteRights(int value) {
    CIniFile ini = OpenOperators();
    for (int n = 0; n < OPERATOR_RIGHT_COUNT; ++n) {
        if (!ini.WriteInt(SectionName(m_nIndex), strPrivilegeNames.Text(n), value))
            return false;
        m_anRights[n] = value;
    }
    return true;
}

int COperator::Add(const QString& name) {
    if (IsFileUnreadable())
        return -1;
    int slot = -1;
    for (int n = 0; n < OPERATOR_SLOT_COUNT && slot < 0; ++n) {
        COperator probe;
        if (!probe.Load(n))
            slot = n;
    }
    if (slot < 0)
        return -1;
    m_strName = name;
    m_strPassword.clear();
    m_bAdministrator = 0;
    m_nIndex = slot;
    // A freed slot may still hold the rights of the account that had it.
    if (!Save() || !WriteRights(0)) {
        m_nIndex = -1;
        return -1;
    }
    return slot;
}

bool COperator::Clear() {
    m_strName.clear();
    m_strPassword.clear();
    m_bAdministrator = 0;
    const bool saved = Save() && WriteRights(0);
    m_nIndex = -1;
    return saved;
}

bool COperator::SetName(const QString& name) {
    m_strName = name;
    return Save();
}

bool COperator::SetPassword(const QString& password) {
    if (password.isEmpty()) {
        m_strPassword.clear();
    } else {
        const QString hashed = HashPassword(password);
        if (hashed.isEmpty())
            return false;
        m_strPassword = hashed;
    }
    return Save();
}

bool COperator::SetAdministrator(int flag) {
    m_bAdministrator = flag;
    return Save();
}

bool COperator::WriteRight(const QString& rightName, int value) {
    if (m_nIndex < 0 || m_nIndex >= OPERATOR_SLOT_COUNT)
        return false;
    if (!OpenOperators().WriteInt(SectionName(m_nIndex), rightName, value))
        return false;
    for (int n = 0; n < OPERATOR_RIGHT_COUNT; ++n)
        if (strPrivilegeNames.Text(n) == rightName)
            m_anRights[n] = value;
    return true;
}

int COperator::ReadRight(const QString& rightName) const {
    if (m_nIndex < 0 || m_nIndex >= OPERATOR_SLOT_COUNT)
        return 0;
    return OpenOperators().GetInt(SectionName(m_nIndex), rightName, 0);
}

bool COperator::CheckPassword(const QString& entry) const {
    if (m_strPassword.isEmpty())
        return entry.isEmpty();
    if (!IsHashed(m_strPassword))
        return SameBytes(entry.toUtf8(), m_strPassword.toUtf8());
    const QByteArray stored = m_strPassword.toLatin1();
    const QByteArray hashed = Crypt(entry.toUtf8(), stored);
    return !hashed.isEmpty() && SameBytes(hashed, stored);
}

bool COperator::IsPasswordClearText() const {
    return !m_strPassword.isEmpty() && !IsHashed(m_strPassword);
}

bool COperator::UpgradePassword(const QString& entry) {
    if (m_nIndex < 0 || m_nIndex >= OPERATOR_SLOT_COUNT || !IsPasswordClearText() || !CheckPassword(entry))
        return false;
    const QString hashed = HashPassword(entry);
    if (hashed.isEmpty() || !OpenOperators().WriteString(SectionName(m_nIndex), kPassword, hashed))
        return false;
    m_strPassword = hashed;
    return true;
}

bool COperator::HasAnyRight() const {
    if (IsAdministrator())
        return true;
    for (int right : m_anRights)
        if (right != 0)
            return true;
    return false;
}
