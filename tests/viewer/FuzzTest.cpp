// Bounded fuzz of lumetta's reading of a controller memory image: damaged copies of the fixture
// image read, walked, sorted and shown, a fixed number of inputs from a fixed seed.

#include "../support/FuzzMutation.h"
#include "FixtureImage.h"
#include "ModuleImage.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

// A damaged image reads as far as it holds whole pages, says so only for a wrong signature, and
// every chain, event and directory entry taken from it stays inside what was read.
TEST(ModuleImageFuzz, DamagedImagesReadOnlyWhatTheyHold) {
    QStringList messages;
    SetViewerMessageHandler([&messages](const QString& text) { messages << text; });
    const QByteArray sample = BuildFixtureImage().Bytes();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.cvm"));
    CFuzzMutator mutator(70);
    for (int n = 0; n < 1500; ++n) {
        QByteArray input = mutator.Mutate(sample);
        if (n % 2 == 0) // the damage kept in the header and the page pointers, the length kept
            input = mutator.Mutate(sample.left(2048 + 16)).left(2048 + 16) + sample.mid(2048 + 16);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(input), input.size());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        messages.clear();
        CModuleImage image;
        const int result = image.Read(file);
        const qint64 size = input.size();
        const bool signature = size >= 2 && uint8_t(input[0]) == 0x20 && uint8_t(input[1]) == 0x55;
        EXPECT_TRUE(result == 0 || result == 2);
        EXPECT_EQ(messages.isEmpty(), signature);
        const auto pages = qint64(image.GetPages().size());
        if (size < 2048 || !signature) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(pages, 0);
        } else {
            EXPECT_LE(pages, (size - 2048) / 1024 + 1);
            if (result == 0) {
                EXPECT_EQ(pages, image.GetDataPageCount());
                EXPECT_GE(size, 2048 + 1024 * pages);
            }
        }
        for (int chain = 0; chain < 16; ++chain) {
            const std::vector<int> walk = image.WalkChain(chain, -1);
            EXPECT_EQ(std::set<int>(walk.begin(), walk.end()).size(), walk.size()) << "chain " << chain;
            for (int index : walk)
                EXPECT_LT(index, pages) << "chain " << chain;
        }
        const std::vector<CEventRecord> events = image.GetSortedEvents();
        QByteArray lines;
        for (size_t i = 0; i < events.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(CModuleImage::CompareEvents(events[i - 1], events[i]), 0);
            }
            image.FormatEvent(events[i], lines);
        }
        for (const CDirectoryEntry& entry : image.GetDirectory()) {
            EXPECT_LE(entry.m_digits.size(), 12);
            for (char digit : entry.m_digits)
                EXPECT_TRUE(digit >= '0' && digit <= '9');
        }
        if (n % 50 == 0) {
            QTemporaryDir tables;
            EXPECT_TRUE(image.ExportAll(tables.path())) << image.GetExportError().toStdString();
        }
        if (HasFailure())
            break;
    }
    SetViewerMessageHandler(nullptr);
}
