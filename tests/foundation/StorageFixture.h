/*
 * Provides StorageTest, a fixture whose SetUp points platform storage at a fresh temporary
 * directory for each test. It adds helpers to write raw bytes there and read files back.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "tests/support/TestSupport.h"

// Points the storage directory at a fresh temporary folder.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Files::setStorageDirectory(mDir.path()); }

    std::filesystem::path file(const std::string& name) const { return mDir.path() / name; }
    void writeRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string readRaw(const std::string& name) const {
        // A missing file reads as "<missing>", so tests compare against that text instead of
        // handling an empty optional.
        return platform::Files::readText(file(name)).value_or("<missing>");
    }

    testsupport::TempDir mDir;
};
