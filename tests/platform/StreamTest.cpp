/*
 * Checks the TStream implementations. TMemoryStream: appending moves to the end, Rewind goes back
 * to the start, and Seek works from each origin. TFileStream: it reads in pieces while reading
 * ahead in blocks without losing its logical position, opens only regular files while filling in
 * their status, and reports sizes above 32 bits. ReadRest drives every read check by calling Read
 * until it returns 0 or less.
 */
#include <fcntl.h>
#include <sys/stat.h>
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

std::unique_ptr<TFileStream> OpenDocument(const std::string& name) {
  TFileStatus status;
  // The status is discarded; only the stream is wanted.
  return TFileStream::OpenRegularFile(name, status);
}

TEST(MemoryStream, AppendsThenReadsFromTheStartAfterRewind) {
  TMemoryStream stream;
  stream.Append("HTTP/1.0 200 OK\r\n");
  stream.Append("\r\nbody");
  // "HTTP/1.0 200 OK\r\n" is 17 bytes and "\r\nbody" is 6, so 23 in all.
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
  // A target before the start is refused with -1.
  EXPECT_EQ(stream.Seek(-1, soBeginning), -1);
  EXPECT_EQ(stream.Seek(20, soBeginning), 20);  // past the end: reading gives nothing
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(FileStream, ReadsAFileInPiecesFromItsPosition) {
  TempFolder folder;
  std::string bytes(3000, '\0');
  // i * 7 takes every byte value, zero included, so a read that stops at a NUL or changes bytes as
  // text would fail the check.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  auto stream = OpenDocument(folder.WriteFile("data.bin", bytes));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), 3000);
  // 3000 bytes in pieces of 1460 come as 1460, 1460, 80, and then a read of 0 ends the loop.
  EXPECT_EQ(ReadRest(*stream, 1460), bytes);
  EXPECT_EQ(stream->Seek(-100, soEnd), 2900);
  EXPECT_EQ(ReadRest(*stream, 1460), bytes.substr(2900));
}

TEST(FileStream, ReadsAheadInBlocksWithoutLosingItsPosition) {
  TempFolder folder;
  std::string bytes(2 * TFileStream::kBlockSize + 1000, '\0');
  // Adding i / 251 keeps the byte sequence from repeating in step with the block size.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 251);
  auto stream = OpenDocument(folder.WriteFile("data.bin", bytes));
  ASSERT_TRUE(stream);
  std::string piece(1460, '\0');
  // This read makes the stream fetch a whole block, so the file's offset is ahead of the stream's
  // position.
  ASSERT_EQ(stream->Read(piece.data(), 1460), 1460);
  // The file itself is a block ahead; the stream's position is what was taken.
  EXPECT_EQ(stream->Position(), 1460);
  EXPECT_EQ(stream->Seek(100, soCurrent), 1560);
  EXPECT_EQ(ReadRest(*stream, 1460), bytes.substr(1560));
  // Seeking from the current position at the end of the file lands 3 bytes before it.
  EXPECT_EQ(stream->Seek(-3, soCurrent), static_cast<std::int64_t>(bytes.size()) - 3);
  EXPECT_EQ(ReadRest(*stream, 1460), bytes.substr(bytes.size() - 3));
  EXPECT_EQ(stream->Seek(0, soBeginning), 0);
  // One read larger than the file must gather bytes across several blocks.
  EXPECT_EQ(ReadRest(*stream, 3 * TFileStream::kBlockSize), bytes);  // one large read
}

TEST(FileStream, OpensOnlyRegularFilesAsDocumentsAndTellsTheirStatus) {
  TempFolder folder;
  const std::string file = folder.WriteFile("a.txt", "12345");
  timespec times[2] = {{946728000, 0}, {946728000, 0}};  // 1 January 2000, 12:00 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  TFileStatus status;
  auto stream = TFileStream::OpenRegularFile(file, status);
  ASSERT_TRUE(stream);
  EXPECT_EQ(status.Size, 5);
  EXPECT_EQ(status.LastWrite.tv_sec, 946728000);
  EXPECT_EQ(ReadRest(*stream, 1460), "12345");

  const std::string fifo = (folder.Path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(TFileStream::OpenRegularFile(fifo, status));  // refused, without waiting
  // A folder is refused.
  EXPECT_FALSE(TFileStream::OpenRegularFile(folder.Path().string(), status));
  EXPECT_FALSE(TFileStream::OpenRegularFile((folder.Path() / "missing").string(), status));
  // A name followed by a NUL must be refused; otherwise it would open the existing file whose name
  // ends before the NUL.
  EXPECT_FALSE(TFileStream::OpenRegularFile(file + std::string(1, '\0'), status));
}

TEST(FileStream, SizeIsSixtyFourBit) {
  TempFolder folder;
  const std::string name = folder.WriteFile("big.img", "");
  // 5 << 30 is 5368709120, beyond what 32 bits can hold.
  ASSERT_EQ(truncate(name.c_str(), std::int64_t{5} << 30), 0);  // sparse: takes no space
  auto stream = OpenDocument(name);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), std::int64_t{5} << 30);
  EXPECT_EQ(stream->Seek(0, soEnd), std::int64_t{5} << 30);
}

}  // namespace
}  // namespace platform
