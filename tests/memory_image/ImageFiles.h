// Helpers and the base fixture of the image tests, which start and end outside test mode.
#pragma once

#include "memory_image/TKMemory.h"
#include "support/Files.h"
#include "support/ImageHostScope.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

inline uint8_t At(const QByteArray& bytes, qint64 offset) {
    return uint8_t(bytes.at(offset));
}

// Every test starts outside test mode and leaves it so.
class MemoryImageTest : public ::testing::Test {
protected:
    void TearDown() override { g_bReportMemoryErrors = false; }

    CScopedImageDefaults m_imageHost;
};
