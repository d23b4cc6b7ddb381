// INI profile files: case-blind sections and keys, untouched lines kept, CR LF, 1252 files kept in
// their code page, and every write re-reads the file and replaces it atomically.

#include "platform/IniFile.h"

#include "platform/Codec1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <climits>

namespace {

// The section name of a header line, or nothing when the line is not a header.
bool SectionOf(const QString& line, QString& name) {
    QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return false;
    qsizetype close = text.indexOf(QLatin1Char(']'));
    name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

bool KeyOf(const QString& line, QString& key, QString& value) {
    QString text = line.trimmed();
    if (text.startsWith(QLatin1Char(';')))
        return false;
    qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    key = text.left(equals).trimmed();
    value = text.mid(equals + 1).trimmed();
    return !key.isEmpty();
}

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

CIniFile::CIniFile(const QString& path) : m_path(path) {
    Reload();
}

void CIniFile::Reload() {
    m_lines.clear();
    m_b1252 = false;
    QFile file(m_path);
    m_exists = file.open(QIODevice::ReadOnly);
    m_unreadable = !m_exists && file.exists();
    if (!m_exists)
        return;
    // Files written by the Windows program are in its 8-bit code page; ours are UTF-8.
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    m_b1252 = utf8.hasError();
    const QString text = DecodeUtf8Or1252(bytes);
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    for (QString& line : m_lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

CIniFile::Found CIniFile::Find(const QString& section, const QString& key) const {
    Found found;
    QString name, k, v;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (SectionOf(m_lines[i], name)) {
            if (found.section >= 0) {
                found.end = i;
                return found;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                found.section = i;
            continue;
        }
        if (found.section >= 0 && found.key < 0 && KeyOf(m_lines[i], k, v) &&
            k.compare(key, Qt::CaseInsensitive) == 0)
            found.key = i;
    }
    if (found.section >= 0)
        found.end = m_lines.size();
    return found;
}

QString CIniFile::GetString(const QString& section, const QString& key, const QString& defaultValue) const {
    Found found = Find(section, key);
    QString k, value;
    if (found.key < 0 || !KeyOf(m_lines[found.key], k, value))
        return defaultValue;
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int CIniFile::GetInt(const QString& section, const QString& key, int defaultValue) const {
    // Read through the text, as the profile functions do: enclosing quotes are dropped, and an empty
    // value counts as missing.
    const QString value = GetString(section, key);
    if (value.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('-') || value[i] == QLatin1Char('+')))
        negative = value[i++] == QLatin1Char('-');
    qint64 number = 0;
    for (; i < value.size() && value[i].isDigit() && number <= INT_MAX; ++i)
        number = number * 10 + value[i].digitValue();
    number = std::min<qint64>(number, INT_MAX);
    return int(negative ? -number : number);
}

bool CIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')) || key.trimmed().isEmpty())
        return false;
    Reload();
    if (m_unreadable)
        return false; // writing now would drop every other line of the file
    Found found = Find(section, key);
    if (found.key >= 0) {
        QString k, v;
        KeyOf(m_lines[found.key], k, v);
        m_lines[found.key] = k + QLatin1Char('=') + value;
    } else if (found.section >= 0) {
        qsizetype at = found.end;
        while (at > found.section + 1 && m_lines[at - 1].trimmed().isEmpty())
            --at;
        m_lines.insert(at, key + QLatin1Char('=') + value);
    } else {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    }
    return Save();
}

bool CIniFile::WriteInt(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::asprintf("%d", value));
}

bool CIniFile::Save() {
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (QFile::exists(m_path) && !m_bOwnerOnly)
        permissions = QFile::permissions(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A line the code page cannot hold turns the whole file into UTF-8, which reads back the same.
    bool in1252 = m_b1252;
    for (qsizetype i = 0; in1252 && i < m_lines.size(); ++i)
        in1252 = FromCp1252(ToCp1252(m_lines[i])) == m_lines[i];
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += (in1252 ? ToCp1252(line) : line.toUtf8()) + "\r\n";
    file.write(bytes);
    // Installation and operator files hold passwords: a new one is for its owner only.
    file.setPermissions(permissions);
    m_exists = file.commit();
    return m_exists;
}
