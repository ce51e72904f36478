#include "platform/TextFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileCalls.h"

namespace platform {

TextFileWriter::~TextFileWriter() {
  try {
    Close();
  } catch (const EInOutError&) {
    // A destructor has nobody to tell; the owner closes explicitly when it cares.
  }
}

void TextFileWriter::Open(std::string path) {
  Close();
  path_ = std::move(path);
  int error = 0;
  const FileHandle file = OpenFileToAppend(path_, error);
  if (file == kNoFile) throw EInOutError(error);
  file_ = file;
}

void TextFileWriter::WriteLine(std::string_view text) {
  if (!IsOpen()) throw EInOutError(EBADF);
  Append(text);
  Append("\r\n");
}

void TextFileWriter::Close() {
  if (!IsOpen()) return;
  int error = 0;
  try {
    Flush();
  } catch (const EInOutError& e) {
    error = e.ErrorCode();
  }
  const int close_error = CloseFile(std::exchange(file_, kNoFile));
  if (error == 0) error = close_error;
  if (error != 0) throw EInOutError(error);
}

// Copies bytes into the buffer, writing it out each time it fills.
void TextFileWriter::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes.remove_prefix(count);
    if (used_ == kBufferSize) Flush();
  }
}

// Writes the buffer's bytes to the file and empties the buffer, also when the write fails.
void TextFileWriter::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    int error = 0;
    const std::ptrdiff_t written = WriteToFile(file_, buffer_.data() + done, used_ - done, error);
    if (written <= 0) {
      if (written == 0) error = EIO;
      used_ = 0;
      throw EInOutError(error);
    }
    done += static_cast<std::size_t>(written);
  }
  used_ = 0;
}

}  // namespace platform
