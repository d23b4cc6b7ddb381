// The settings key on a file of our own format, so each value keeps its type, and its export and
// import as a key file; an import takes only text and number values under the program's own key.

#include "platform/SettingsStore.h"

#include "platform/Codec1252.h"
#include "platform/OwnerOnly.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMap>
#include <QSaveFile>
#include <optional>

namespace {

// Keeps typed settings in QSettings under a custom file format and carries them to and from
// REGEDIT4 key files. Both kinds of file share one value-line form, written by ValueLine and read
// by ParseValueLine, so an Int stays a number and other values become text. In memory a key reads
// Section/Value; on file the section stands in brackets, with backslashes between its parts. Sync
// and the destructor both save through SyncOwnerOnly, which also sets the modes. An import
// collects the values it accepts, then sets them and syncs.
const QString kOrganization = QStringLiteral("Veltor");
const QString kApplication = QStringLiteral("Corvane");

// Quote and backslash are escaped as the registry editor does; line ends too, so that no text can
// start a line of its own when the file is read back.
QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted text starting at pos; pos ends after the closing quote.
std::optional<QString> UnescapeText(const QString& line, qsizetype& pos) {
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c == QLatin1Char('\\') && pos + 1 < line.size()) {
            QChar n = line[pos + 1];
            if (n == QLatin1Char('\\') || n == QLatin1Char('"')) {
                out += n;
                ++pos;
                continue;
            }
            if (n == QLatin1Char('n') || n == QLatin1Char('r')) {
                out += n == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\r');
                ++pos;
                continue;
            }
        }
        // A backslash before any other character stays as it is, so "C:\temp" keeps its backslash.
        out += c;
    }
    // The line ended before a closing quote, so the text counts as damaged and is not returned in
    // part.
    return std::nullopt;
}

// The stored type picks the form: an Int becomes eight hex digits, so -1 is written as
// dword:ffffffff. Anything else goes out as quoted text.
QString ValueLine(const QString& name, const QVariant& value) {
    QString data;
    if (value.typeId() == QMetaType::Int)
        data = QString::asprintf("dword:%.8x", value.toUInt());
    else
        data = EscapeText(value.toString());
    return EscapeText(name) + QLatin1Char('=') + data;
}

// One value line: "name"="text" or "name"=dword:0000000a. Nothing for any other form.
struct ParsedValue {
    QString name;
    QVariant value;
};

std::optional<ParsedValue> ParseValueLine(const QString& line) {
    qsizetype pos = 0;
    std::optional<QString> name = UnescapeText(line, pos);
    if (!name || name->isEmpty())
        return std::nullopt;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        return std::nullopt;
    ++pos;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    QVariant value;
    if (pos < line.size() && line[pos] == QLatin1Char('"')) {
        std::optional<QString> text = UnescapeText(line, pos);
        if (!text)
            return std::nullopt;
        value = *text;
    } else if (line.mid(pos, 6).compare(QLatin1String("dword:"), Qt::CaseInsensitive) == 0) {
        pos += 6;
        qsizetype start = pos;
        while (pos < line.size() && !line[pos].isSpace())
            ++pos;
        bool ok = false;
        uint number = line.mid(start, pos - start).toUInt(&ok, 16);
        // An empty or non-hex number fails the conversion. More than eight digits are refused even
        // when leading zeros keep the number small, as in 00000000a.
        if (!ok || pos - start > 8)
            return std::nullopt;
        // The cast restores the sign: ffffffff reads back as -1. It also makes the variant an Int,
        // which GetInt insists on.
        value = int(number);
    } else {
        return std::nullopt;
    }
    // Anything but blanks after the value makes the whole line invalid, so "a"="b" c yields
    // nothing.
    if (!line.mid(pos).trimmed().isEmpty())
        return std::nullopt;
    return ParsedValue{*name, value};
}

// Groups the store's keys ("Section/Value") by section; the top key's own values under "".
QMap<QString, QList<std::pair<QString, QVariant>>> BySection(const QSettings::SettingsMap& map) {
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The last slash divides section from name: "A/B/Port" gives section "A/B" and name
        // "Port".
        qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        QString section = slash < 0 ? QString() : it.key().left(slash);
        QString name = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].append({name, it.value()});
    }
    return sections;
}

QString SectionToKey(QString section) {
    return section.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The store's own file: "[Section]" lines and value lines as in a registry export.
bool WriteStoreFile(QIODevice& device, const QSettings::SettingsMap& map) {
    QString text;
    const auto sections = BySection(map);
    // QMap sorts the empty section first, so the top key's values stand before any bracket line.
    // After one they would be read back as part of that section.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!it.key().isEmpty())
            text += QLatin1Char('[') + SectionToKey(it.key()) + QLatin1String("]\n");
        for (const auto& [name, value] : it.value())
            text += ValueLine(name, value) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return device.write(text.toUtf8()) >= 0;
}

bool ReadStoreFile(QIODevice& device, QSettings::SettingsMap& map) {
    const QStringList lines = DecodeUtf8Or1252(device.readAll()).split(QLatin1Char('\n'));
    QString prefix;
    for (QString line : lines) {
        // Trimming also drops the carriage return of a CRLF file; blanks inside a quoted text are
        // kept.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QString section = line.mid(1, line.size() - 2);
            // "[A\B]" sets the prefix "A/B/" for the value lines that follow, up to the next
            // bracket line.
            prefix =
                section.isEmpty() ? QString() : section.replace(QLatin1Char('\\'), QLatin1Char('/')) + '/';
            continue;
        }
        // A damaged line is passed over: failing here would make the next write drop every setting.
        if (std::optional<ParsedValue> parsed = ParseValueLine(line))
            map.insert(prefix + parsed->name, parsed->value);
    }
    return true;
}

// The settings hold the dialling settings and the installations' paths: the file and its folder are
// the user's alone, whatever the umask.
void SyncOwnerOnly(QSettings& settings) {
    const QString file = settings.fileName();
    // The folders come first, so that they already exist with mode 0700 when the sync needs them.
    // The file's mode comes last, because the sync may have just created the file.
    MakeOwnerFolders(QFileInfo(file).path());
    settings.sync();
    if (QFileInfo::exists(file))
        RestrictFileToOwner(file);
}

} // namespace

QSettings::Format CSettingsStore::Format() {
    // The static registers the format once; each further registerFormat call would take another of
    // QSettings' limited custom formats. Keys are case-sensitive here, which is why ImportRegFile
    // matches spellings itself.
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("registry"), ReadStoreFile, WriteStoreFile, Qt::CaseSensitive);
    return format;
}

CSettingsStore::CSettingsStore()
    : m_settings(std::make_unique<QSettings>(Format(), QSettings::UserScope, kOrganization, kApplication)) {}

CSettingsStore::CSettingsStore(const QString& file)
    : m_settings(std::make_unique<QSettings>(file, Format())) {}

CSettingsStore::~CSettingsStore() {
    SyncOwnerOnly(*m_settings);
}

QString CSettingsStore::KeyPath() {
    return QStringLiteral("Software\\%1\\%2").arg(kOrganization, kApplication);
}

// QSettings objects that already exist keep their path, so this must run before the store is
// constructed.
void CSettingsStore::SetUserFolder(const QString& folder) {
    QSettings::setPath(Format(), QSettings::UserScope, folder);
}

QString CSettingsStore::UserStoreFolder() {
    return QFileInfo(QSettings(Format(), QSettings::UserScope, kOrganization, kApplication).fileName())
        .path();
}

// The name should hold no slash: BySection splits at the last one, so section "A" with name "B/C"
// would be written as "C" under [A\B].
static QString Key(const QString& section, const QString& name) {
    return section + QLatin1Char('/') + name;
}

// A value of the other type reads as missing, as the registry's typed reads do.
QString CSettingsStore::GetString(const QString& section, const QString& name,
                                  const QString& defaultValue) const {
    QVariant value = m_settings->value(Key(section, name));
    if (!value.isValid() || value.typeId() == QMetaType::Int)
        return defaultValue;
    return value.toString();
}

int CSettingsStore::GetInt(const QString& section, const QString& name, int defaultValue) const {
    QVariant value = m_settings->value(Key(section, name));
    // A missing value has no Int type either, so it takes the default too. A text "5" is not
    // converted.
    if (value.typeId() != QMetaType::Int)
        return defaultValue;
    return value.toInt();
}

bool CSettingsStore::Readable() const {
    // Damaged lines do not turn this false, since ReadStoreFile passes over them and still answers
    // true.
    return m_settings->status() == QSettings::NoError;
}

void CSettingsStore::WriteString(const QString& section, const QString& name, const QString& value) {
    m_settings->setValue(Key(section, name), value);
}

void CSettingsStore::WriteInt(const QString& section, const QString& name, int value) {
    m_settings->setValue(Key(section, name), value);
}

bool CSettingsStore::Sync() {
    SyncOwnerOnly(*m_settings);
    return m_settings->status() == QSettings::NoError;
}

QString CSettingsStore::FileName() const {
    return m_settings->fileName();
}

bool CSettingsStore::ExportRegFile(const QString& path) {
    QSettings::SettingsMap map;
    for (const QString& key : m_settings->allKeys())
        map.insert(key, m_settings->value(key));
    const auto sections = BySection(map);
    const QString root = QStringLiteral("HKEY_CURRENT_USER\\") + KeyPath();

    auto section = [&](const QString& key, const QList<std::pair<QString, QVariant>>& values) {
        // The leading line end closes the REGEDIT4 line before the first section and leaves a
        // blank line before each later one.
        QString text = QStringLiteral("\r\n[") + key + QStringLiteral("]\r\n");
        for (const auto& [name, value] : values)
            text += ValueLine(name, value) + QStringLiteral("\r\n");
        return text;
    };
    QString text = QStringLiteral("REGEDIT4");
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        if (!it.key().isEmpty())
            text += section(root + QLatin1Char('\\') + SectionToKey(it.key()), it.value());
    if (sections.contains(QString()))
        text += section(root, sections.value(QString()));

    // The settings hold the default controller password.
    QSaveFile file(path);
    // The mode is set before anything is written, so the passwords never lie in a file others can
    // read. QSaveFile replaces path only in commit, which also fails if the write did.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool CSettingsStore::ImportRegFile(const QString& path, int* refused) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = DecodeUtf8Or1252(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    // The header must match exactly, so a "Windows Registry Editor Version 5.00" file is turned
    // away before anything is changed.
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("REGEDIT4"))
        return false;
    lines.removeFirst();

    // Registry names ignore case: an imported name lands on the spelling the store already has.
    QHash<QString, QString> spelling;
    for (const QString& key : m_settings->allKeys()) {
        // Both whole keys and section prefixes are noted. With "Modem/Port" stored, an imported
        // "port" under MODEM first becomes "Modem/port", then "Modem/Port"; a new name under MODEM
        // still joins the section "Modem".
        spelling.insert(key.toLower(), key);
        qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            spelling.insert(key.left(slash + 1).toLower(), key.left(slash + 1));
    }

    const QString root = QStringLiteral("HKEY_CURRENT_USER\\") + KeyPath();
    int refusedCount = 0;
    std::optional<QString> prefix; // nothing while outside the program's key
    QList<std::pair<QString, QVariant>> accepted;
    for (const QString& raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Each bracket line ends the section before it, so values under a foreign or malformed
            // header are refused instead of landing in the previous section.
            prefix.reset();
            if (!line.endsWith(QLatin1Char(']')))
                continue;
            QString key = line.mid(1, line.size() - 2);
            if (key.compare(root, Qt::CaseInsensitive) == 0) {
                // The character after the root must be a backslash, or a sibling key such as
                // Corvane2 would pass as ours. A deletion header, "[-HKEY_CURRENT_USER...]", does
                // not match, so nothing is deleted.
                prefix = QString();
            } else if (key.size() > root.size() + 1 && key.at(root.size()) == QLatin1Char('\\') &&
                       key.left(root.size()).compare(root, Qt::CaseInsensitive) == 0) {
                QString section = key.mid(root.size() + 1);
                // A slash is legal in a registry key name but separates sections in the store, so
                // "A/B" would be confused with "A\B".
                if (!section.contains(QLatin1Char('/')) && !section.endsWith(QLatin1Char('\\')))
                    prefix = section.replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/');
            }
            continue;
        }
        std::optional<ParsedValue> parsed = ParseValueLine(line);
        // Counting goes by line: a hex value continued over two lines adds two. Slashes in a name
        // are refused because they would move the value to another section.
        if (!prefix || !parsed || parsed->name.contains(QLatin1Char('/')) ||
            parsed->name.contains(QLatin1Char('\\'))) {
            ++refusedCount;
            continue;
        }
        QString group = spelling.value(prefix->toLower(), *prefix);
        QString key = group + parsed->name;
        accepted.append({spelling.value(key.toLower(), key), parsed->value});
    }
    // Values are set in file order, so the last of several for one key wins. Stored keys that the
    // file does not name stay as they are.
    for (const auto& [key, value] : accepted)
        m_settings->setValue(key, value);
    // The count is written only here; the early returns above leave the caller's variable
    // untouched.
    if (refused)
        *refused = refusedCount;
    // False can thus also mean that the save failed, with the imported values already set in this
    // object.
    return Sync();
}
