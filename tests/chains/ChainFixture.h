// Fresh image files in a scratch folder for the chain tests, which check the bytes on disk.
#pragma once

#include "memory_image/TKPageFile.h"
#include "support/ImageHostScope.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Chain tests work on fresh image files in a scratch folder and check the bytes on disk.
class ChainTest : public ::testing::Test {
protected:
    CScopedImageDefaults m_imageHost;

    // A new 128 KB image (126 free pages: bank 0 from page 2, then banks 1-3).
    QString NewImage(const QString& name = "Tarvik1.dat", uint8_t sizeCode = 0x50) {
        const QString path = m_folder.File(name);
        CTKPageFile image;
        EXPECT_TRUE(image.OpenImage(path, true, sizeCode, 1, "230"));
        image.m_file.close();
        return path;
    }

    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Bytes [offset, offset + length) of a file as numbers, for readable comparisons.
    static std::vector<int> Bytes(const QByteArray& file, int offset, int length) {
        std::vector<int> bytes;
        for (int i = 0; i < length; ++i)
            bytes.push_back(uint8_t(file.at(offset + i)));
        return bytes;
    }

    static bool AllZero(const QByteArray& file, int offset, int length) {
        for (int i = 0; i < length; ++i)
            if (file.at(offset + i) != 0)
                return false;
        return true;
    }

    TempFolder m_folder;
};

constexpr int PAGE = 0x400;
constexpr int BANK = 0x8000;
