// Opening a memory image: read it, write its table files, read them back, and title the window with
// the installation name and the file's time. A damaged image still shows what it holds.

#include "LMDoc.h"

#include "Text1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

QString FormatTitleTime(const QDateTime& time) {
    const QLocale english = QLocale::c();
    const QTime t = time.time();
    const QDate d = time.date();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::asprintf("%02d:%02d:%02d%s, ", hour12, t.minute(), t.second(),
                             t.hour() < 12 ? "AM" : "PM") +
           english.dayName(d.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           english.monthName(d.month(), QLocale::LongFormat) +
           QString::asprintf(" %02d, %d", d.day(), d.year());
}

void CLMDoc::OnNewDocument(int number) {
    m_path.clear();
    m_tables.clear();
    m_title = QStringLiteral("Access%1").arg(number);
}

bool CLMDoc::OnOpenDocument(const QString& path, const QString& tableFolder, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    m_path = QFileInfo(path).absoluteFilePath();
    if (!Serialize(file, tableFolder, error))
        return false;
    m_title = BuildTitle();
    return true;
}

bool CLMDoc::Serialize(QFile& file, const QString& tableFolder, QString& error) {
    // The tables are written whatever the read gave: a damaged image still shows what it holds.
    m_image.Read(file);
    if (!m_image.ExportAll(tableFolder)) {
        error = QStringLiteral("Cannot write the table file %1").arg(m_image.GetExportError());
        return false;
    }
    m_tables.clear();
    for (const char* name : CModuleImage::kTableNames) {
        QFile table(QDir(tableFolder).filePath(QString::fromLatin1(name)));
        if (!table.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read the table file %1: %2")
                        .arg(table.fileName(), table.errorString());
            return false;
        }
        QString key = QString::fromLatin1(name);
        key.chop(4);
        m_tables[key] = table.readAll();
    }
    return true;
}

QString CLMDoc::BuildTitle() const {
    return QStringLiteral("%1 - %2").arg(DecodeText1252(m_image.GetInstallationTitle()),
                                         FormatTitleTime(m_image.GetFileTime()));
}
