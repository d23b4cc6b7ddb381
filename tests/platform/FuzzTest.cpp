// Bounded fuzz of the files the program reads back: damaged INI files and damaged settings store
// and REGEDIT4 files, a fixed number of inputs from a fixed seed.

#include "SampleFiles.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "support/Files.h"
#include "support/FuzzMutation.h"
#include "support/TempFolder.h"

#include <QSettings>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
const QByteArray kIniSample = QByteArray(kOperatorSections)
                                  .append("a line that is not a key\r\n"
                                          "Report Generation=12abc\r\n"
                                          "[Installation]\r\n"
                                          "Folder=\"C:\\Data\\Site 1\"\r\n"
                                          "Count=\"12\"\r\n"
                                          "Name=Caf\xe9");

const std::pair<const char*, const char*> kIniKeys[] = {
    {"Operator 0", "Name"},
    {"Operator 0", "Password"},
    {"Operator 0", "Administrator"},
    {"Operator 1", "Name"},
    {"Operator 1", "Report Generation"},
    {"Installation", "Folder"},
    {"Installation", "Count"},
    {"Installation", "Name"},
    {"Fuzz", "Key"},
};

QStringList IniValues(const CIniFile& ini) {
    QStringList values;
    for (const auto& [section, key] : kIniKeys)
        values << ini.GetString(QString::fromLatin1(section), QString::fromLatin1(key),
                                QStringLiteral("<none>"));
    return values;
}
// The file's lines as bytes, without their line ends.
QList<QByteArray> Lines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Whether after holds every line of before in order, but for at most one, with at most two more.
bool KeepsTheOtherLines(const QList<QByteArray>& before, const QList<QByteArray>& after) {
    for (qsizetype dropped = -1; dropped < before.size(); ++dropped) {
        qsizetype at = 0, kept = 0;
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (i == dropped)
                continue;
            while (at < after.size() && after[at] != before[i])
                ++at;
            if (at == after.size())
                break;
            ++at;
            ++kept;
        }
        const qsizetype want = before.size() - (dropped >= 0 ? 1 : 0);
        if (kept == want && after.size() - want <= 2)
            return true;
    }
    return false;
}

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    Q_UNUSED(text);
    return !utf8.hasError();
}
} // namespace

// In a damaged INI file, a write sets its one key, which then reads back, and leaves every other
// line byte for byte; while the file stays in its code page, every other key reads as it did. A
// value with a line break is refused and leaves the file as it was.
TEST(IniFileFuzz, AWriteToADamagedFileChangesOnlyItsKey) {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Operators.ini"));
    CFuzzMutator mutator(1252);
    for (int n = 0; n < 1000; ++n) {
        const QByteArray input = mutator.Mutate(kIniSample);
        WriteWholeFile(path, input);
        CIniFile ini(path);
        QStringList values = IniValues(ini);
        const int written = mutator.Below(int(std::size(kIniKeys)));
        const QString section = QString::fromLatin1(kIniKeys[written].first);
        const QString key = QString::fromLatin1(kIniKeys[written].second);
        EXPECT_FALSE(ini.WriteString(section, key, QStringLiteral("two\r\nlines")));
        EXPECT_EQ(ReadWholeFile(path), input);
        ASSERT_TRUE(ini.WriteString(section, key, QStringLiteral("written %1").arg(n)));
        const QByteArray output = ReadWholeFile(path);
        EXPECT_TRUE(KeepsTheOtherLines(Lines(input), Lines(output))) << input.toHex().constData() << "\n"
                                                                     << output.toHex().constData();
        const CIniFile reread(path);
        EXPECT_EQ(reread.GetString(section, key), QStringLiteral("written %1").arg(n));
        if (IsUtf8(input) == IsUtf8(output)) {
            values[written] = QStringLiteral("written %1").arg(n);
            EXPECT_EQ(IniValues(reread), values) << input.toHex().constData();
        }
        if (HasFailure())
            break;
    }
}

// A damaged store file still opens, every value it held whole reads as before a write of another
// one, and the written value reads back from the file.
TEST(SettingsStoreFuzz, ADamagedStoreFileKeepsWhatItHoldsWhole) {
    TempFolder folder;
    QByteArray sample;
    {
        CSettingsStore store(folder.File(QStringLiteral("sample.registry")));
        WriteSampleSettings(store);
        store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 1"),
                          QStringLiteral("/a \"b\"\n\xe9"));
        ASSERT_TRUE(store.Sync());
        sample = ReadWholeFile(store.FileName());
    }
    CFuzzMutator mutator(4);
    for (int n = 0; n < 200; ++n) {
        // A file name of its own: the settings of one file are cached for the whole program.
        const QString path = folder.File(QStringLiteral("damaged%1.registry").arg(n));
        WriteWholeFile(path, mutator.Mutate(sample));
        std::vector<std::pair<QString, QVariant>> before;
        {
            QSettings raw(path, CSettingsStore::Format());
            for (const QString& key : raw.allKeys())
                before.emplace_back(key, raw.value(key));
            CSettingsStore store(path);
            EXPECT_TRUE(store.Readable());
            store.WriteInt(QStringLiteral("Fuzz"), QStringLiteral("Run"), n);
            ASSERT_TRUE(store.Sync());
        }
        QSettings after(path, CSettingsStore::Format());
        EXPECT_EQ(after.value(QStringLiteral("Fuzz/Run")), QVariant(n));
        for (const auto& [key, value] : before) {
            if (key != QStringLiteral("Fuzz/Run")) {
                EXPECT_EQ(after.value(key), value) << key.toStdString();
            }
        }
        if (HasFailure())
            break;
    }
}

// Whatever a damaged REGEDIT4 file holds, what the import took is what the next export writes and
// a second import takes again: a backup of the settings restores to the same settings.
TEST(SettingsStoreFuzz, WhatADamagedImportTookSurvivesExportAndImport) {
    TempFolder folder;
    const QByteArray sample = "REGEDIT4\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane\\Setup]\r\n"
                              "\"Selected events\"=dword:0000000a\r\n"
                              "\"Event start search date\"=\"02/03/2004\"\r\n"
                              "\"Blob\"=hex:01,02\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane\\Options]\r\n"
                              "\"Default Location of Backups\"=\"C:\\\\Data \\\"old\\\"\"\r\n"
                              "; a comment\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane]\r\n"
                              "\"Top\"=\"kept\"\r\n";
    const QString reg = folder.File(QStringLiteral("in.reg"));
    CFuzzMutator mutator(5);
    for (int n = 0; n < 150; ++n) {
        WriteWholeFile(reg, mutator.Mutate(sample));
        CSettingsStore first(folder.File(QStringLiteral("first%1.registry").arg(n)));
        int refused = -1;
        if (!first.ImportRegFile(reg, &refused))
            continue;
        EXPECT_GE(refused, 0);
        const QString exported = folder.File(QStringLiteral("first.reg"));
        ASSERT_TRUE(first.ExportRegFile(exported));
        CSettingsStore second(folder.File(QStringLiteral("second%1.registry").arg(n)));
        int refusedAgain = -1;
        ASSERT_TRUE(second.ImportRegFile(exported, &refusedAgain));
        EXPECT_EQ(refusedAgain, 0) << ReadWholeFile(exported).constData();
        const QString again = folder.File(QStringLiteral("second.reg"));
        ASSERT_TRUE(second.ExportRegFile(again));
        EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(exported));
        if (HasFailure())
            break;
    }
}
