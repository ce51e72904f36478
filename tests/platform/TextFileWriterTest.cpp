/*
 * Checks TextFileWriter. It appends lines ended by CR LF to an existing file, creates a missing
 * one, and writes only full 128-byte buffers until Close or destruction writes the rest. A failed
 * write throws EInOutError with the system message and leaves the writer open, while a folder at
 * the path makes Open fail.
 */
#include "platform/TextFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/FileSizeLimit.h"

namespace platform {
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;
namespace {

namespace fs = std::filesystem;

class TextFileWriterTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  const std::string path_ = folder_ / "taliven.log";
};

TEST_F(TextFileWriterTest, AppendsCrLfLinesAcrossOpenings) {
  // Existing content stays, because Open appends rather than truncating.
  WriteWholeFile(path_, "earlier\r\n");
  TextFileWriter writer;
  writer.Open(path_);
  writer.WriteLine("first");
  writer.Close();
  writer.Open(path_);
  writer.WriteLine("");
  writer.WriteLine("second");
  writer.Close();
  EXPECT_EQ(ReadWholeFile(path_), "earlier\r\nfirst\r\n\r\nsecond\r\n");
}

TEST_F(TextFileWriterTest, CreatesAMissingFile) {
  TextFileWriter writer;
  writer.Open(path_);
  EXPECT_TRUE(writer.IsOpen());
  EXPECT_EQ(writer.Path(), path_);
  EXPECT_TRUE(fs::exists(path_));
}

TEST_F(TextFileWriterTest, WritesOnlyFullBuffersUntilClosed) {
  TextFileWriter writer;
  writer.Open(path_);
  const std::string line125(125, 'a');
  writer.WriteLine(line125);  // 127 bytes: one short of a full buffer
  EXPECT_EQ(fs::file_size(path_), 0u);
  writer.WriteLine("b");  // fills the buffer at its 128th byte
  // The buffer is written only when it reaches 128 bytes.
  EXPECT_EQ(fs::file_size(path_), 128u);
  const std::string line300(300, 'c');
  writer.WriteLine(line300);  // 2 + 300 + 2 more: two more full buffers, 48 bytes left over
  EXPECT_EQ(fs::file_size(path_), 384u);
  // Close writes the 48 bytes that are left over.
  writer.Close();
  EXPECT_EQ(ReadWholeFile(path_), line125 + "\r\nb\r\n" + line300 + "\r\n");
}

TEST_F(TextFileWriterTest, DestructorWritesOutTheBuffer) {
  {
    TextFileWriter writer;
    writer.Open(path_);
    writer.WriteLine("kept");
  }
  EXPECT_EQ(ReadWholeFile(path_), "kept\r\n");
}

TEST_F(TextFileWriterTest, FailingWriteReportsKindAndMessageAndStaysOpen) {
  // Every write to a file fails, as on a full disk.
  const testing_support::FileSizeLimit nothingMore(0);
  TextFileWriter writer;
  writer.Open(path_);
  const std::string line(62, 'x');  // 64 bytes with CR LF: every second line fills the buffer
  writer.WriteLine(line);
  try {
    // The second line fills the buffer to 128 bytes, so it is written and the write fails.
    writer.WriteLine(line);
    ADD_FAILURE() << "the full buffer was written without an error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.KindName(), "EInOutError");
    EXPECT_STREQ(e.what(), "File too large");
  }
  EXPECT_TRUE(writer.IsOpen());
  // The bytes that failed were dropped: this third line fits without a write, and only the fourth
  // fills the buffer again and throws.
  writer.WriteLine(line);
  EXPECT_THROW(writer.WriteLine(line), EInOutError);

  writer.WriteLine("pending");
  // Close tries to write "pending", throws, and still closes the writer.
  EXPECT_THROW(writer.Close(), EInOutError);
  EXPECT_FALSE(writer.IsOpen());
}

TEST_F(TextFileWriterTest, OpeningFailsWhenAFolderIsInTheWay) {
  // A folder takes the log file's path, so Open fails with the system message.
  fs::create_directory(path_);
  TextFileWriter writer;
  try {
    writer.Open(path_);
    ADD_FAILURE() << "a folder was opened as the log file";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
  }
  EXPECT_FALSE(writer.IsOpen());
  // A writer that is not open throws on WriteLine.
  EXPECT_THROW(writer.WriteLine("x"), EInOutError);
}

}  // namespace
}  // namespace platform
