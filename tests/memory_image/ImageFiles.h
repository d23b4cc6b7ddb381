#pragma once

#include "memory_image/TKMemory.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline uint8_t At(const QByteArray& bytes, qint64 offset) {
    return uint8_t(bytes.at(offset));
}

// Every test starts outside test mode and leaves it so.
class MemoryImageTest : public ::testing::Test {
protected:
    void SetUp() override { g_bReportMemoryErrors = false; }
    void TearDown() override { g_bReportMemoryErrors = false; }
};
