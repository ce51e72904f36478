#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

// Reads what is left of a stream in pieces of the given size.
std::string ReadRest(TStream& stream, int piece) {
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    const std::int64_t n = stream.Read(buffer.data(), piece);
    if (n <= 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

using testing_support::TempFolder;

TEST(MemoryStream, AppendsThenReadsFromTheStartAfterRewind) {
  TMemoryStream stream;
  stream.Append("HTTP/1.0 200 OK\r\n");
  stream.Append("\r\nbody");
  EXPECT_EQ(stream.Size(), 23);
  EXPECT_EQ(stream.Position(), 23);  // appending moves to the end, as writing does
  EXPECT_EQ(ReadRest(stream, 4), "");
  stream.Rewind();
  EXPECT_EQ(ReadRest(stream, 4), "HTTP/1.0 200 OK\r\n\r\nbody");
}

TEST(MemoryStream, SeeksFromEachOrigin) {
  TMemoryStream stream;
  stream.Append("0123456789");
  EXPECT_EQ(stream.Seek(3, soBeginning), 3);
  EXPECT_EQ(stream.Seek(2, soCurrent), 5);
  EXPECT_EQ(ReadRest(stream, 3), "56789");
  EXPECT_EQ(stream.Seek(-2, soEnd), 8);
  EXPECT_EQ(ReadRest(stream, 3), "89");
  EXPECT_EQ(stream.Seek(-1, soBeginning), -1);
  EXPECT_EQ(stream.Seek(20, soBeginning), 20);  // past the end: reading gives nothing
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(FileStream, ReadsAFileInPiecesFromItsPosition) {
  TempFolder folder;
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto stream = TFileStream::OpenRead(folder.WriteFile("data.bin", bytes));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), 3000);
  EXPECT_EQ(ReadRest(*stream, 1460), bytes);
  EXPECT_EQ(stream->Seek(-100, soEnd), 2900);
  EXPECT_EQ(ReadRest(*stream, 1460), bytes.substr(2900));
}

TEST(FileStream, OpensNoMissingFileNoFolderAndNoNameWithAZeroByte) {
  TempFolder folder;
  const std::string file = folder.WriteFile("a.txt", "x");
  EXPECT_FALSE(TFileStream::OpenRead((folder.Path() / "missing.txt").string()));
  // A folder opens, but reading it fails, which a reader takes as the end.
  auto dir = TFileStream::OpenRead(folder.Path().string());
  ASSERT_TRUE(dir);
  char byte;
  EXPECT_EQ(dir->Read(&byte, 1), -1);
  EXPECT_FALSE(TFileStream::OpenRead(file + std::string(1, '\0') + ".html"));
}

TEST(FileStream, SizeIsSixtyFourBit) {
  TempFolder folder;
  const std::string name = folder.WriteFile("big.img", "");
  ASSERT_EQ(truncate(name.c_str(), std::int64_t{5} << 30), 0);  // sparse: takes no space
  auto stream = TFileStream::OpenRead(name);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), std::int64_t{5} << 30);
  EXPECT_EQ(stream->Seek(0, soEnd), std::int64_t{5} << 30);
}

}  // namespace
}  // namespace platform
