/*
 * Tests LoadBytecodeFile against real files in the test temp folder. A fixture writes each test's
 * bytes to a file named after the running test and removes it in TearDown. Each test checks the
 * return code (0 on success, 1 on failure), the buffer's count and bytes, and what RunReport kept
 * as console text and as failure. The cases are binary contents with embedded zeros, one byte, an
 * empty file, a sparse file past the size limit and a missing path.
 */
#include "bytecode_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "run_report.h"

namespace {

class LoadBytecodeFileTest : public ::testing::Test {
 protected:
  // Writes in binary mode so that embedded zeros and 0xff bytes survive, and keeps the path for
  // TearDown. The name depends only on the running test's name, so two calls in one test would
  // write the same file.
  std::string WriteFile(const std::string& contents) {
    // ctest runs tests side by side: one file per test.
    path_ = ::testing::TempDir() + "bytecode_file_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
    return path_;
  }
  void TearDown() override {
    // Tests that never write a file, such as MissingFileSaysFileNotFound, leave path_ empty, and
    // nothing is removed.
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(LoadBytecodeFileTest, ReadsTheWholeFileIncludingZerosAndAppendsAZeroByte) {
  // The explicit length 7 keeps both embedded zero bytes; without it the string would end at the
  // first zero.
  const std::string contents("DX\0BC\0\xff", 7);
  BytecodeBuffer buffer;
  RunReport report;
  ASSERT_EQ(LoadBytecodeFile(WriteFile(contents).c_str(), &buffer, &report), 0);
  EXPECT_FALSE(report.failed());
  EXPECT_EQ(report.console(), "");
  ASSERT_EQ(buffer.count, 7u);
  EXPECT_EQ(std::memcmp(buffer.bytes.get(), contents.data(), 7), 0);
  // Index 7 is one past count: the loader appends a zero byte after the file's contents.
  EXPECT_EQ(buffer.bytes.get()[7], 0);
}

TEST_F(LoadBytecodeFileTest, OneByteFile) {
  BytecodeBuffer buffer;
  RunReport report;
  ASSERT_EQ(LoadBytecodeFile(WriteFile("x").c_str(), &buffer, &report), 0);
  ASSERT_EQ(buffer.count, 1u);
  EXPECT_EQ(buffer.bytes.get()[0], 'x');
  EXPECT_EQ(buffer.bytes.get()[1], 0);
}

// Quorvane says nothing; the build step still has a reason to give.
TEST_F(LoadBytecodeFileTest, EmptyFileFailsWithoutAMessage) {
  BytecodeBuffer buffer;
  RunReport report;
  const std::string path = WriteFile("");
  // An empty file fails with status 1 yet prints nothing; the reason lives only in failure() and
  // failure_text().
  EXPECT_EQ(LoadBytecodeFile(path.c_str(), &buffer, &report), 1);
  EXPECT_EQ(report.console(), "");
  EXPECT_EQ(report.failure(), Failure::kEmptyFile);
  EXPECT_EQ(report.failure_text(), "File is empty: " + path);
}

// A sparse file: measured, refused, never read or allocated.
TEST_F(LoadBytecodeFileTest, FileOverTheSizeLimitIsRefusedUnread) {
  const std::string path = WriteFile("");
  // resize_file grows the empty file to one byte past kMaxBytecodeSize without writing data. A
  // null buffer.bytes afterwards shows the refusal came from the measured size, before any
  // allocation.
  std::filesystem::resize_file(path, kMaxBytecodeSize + 1);
  BytecodeBuffer buffer;
  RunReport report;
  EXPECT_EQ(LoadBytecodeFile(path.c_str(), &buffer, &report), 1);
  EXPECT_EQ(report.console(),
            "ERROR: File is larger than the 256 MiB a compiled shader may have: " + path + "\n");
  EXPECT_EQ(buffer.bytes, nullptr);
}

TEST_F(LoadBytecodeFileTest, MissingFileSaysFileNotFound) {
  BytecodeBuffer buffer;
  RunReport report;
  EXPECT_EQ(LoadBytecodeFile("no/such/file.cso", &buffer, &report), 1);
  EXPECT_EQ(report.console(), "ERROR: File not found: no/such/file.cso\n");
  // failure_text is the console line without its "ERROR: " prefix and trailing line feed.
  EXPECT_EQ(report.failure_text(), "File not found: no/such/file.cso");
  EXPECT_EQ(buffer.bytes, nullptr);
}

}  // namespace
