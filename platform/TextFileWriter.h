// The buffered text-file writer of the log: lines end in CR LF and reach the file through a
// 128-byte buffer, written out when it is full and when the file is closed, not after each line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FileCalls.h"
#include "platform/InOutError.h"

namespace platform {

class TextFileWriter {
 public:
  static constexpr std::size_t kBufferSize = 128;

  TextFileWriter() = default;
  // Closes the file when it is open; a failure to write out the buffer is swallowed here.
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Binds the writer to path and opens that file for appending, creating it (mode 0644) when
  // it is missing. Other programs may read the file while it is open. A writer that is still
  // open is closed first. Throws EInOutError.
  void Open(std::string path);

  // Appends text and CR LF. Throws EInOutError when the buffer cannot be written out; its
  // bytes and the rest of the line are lost, the file stays open and the next line is tried
  // again. Throws EInOutError "Bad file descriptor" when the writer is not open.
  void WriteLine(std::string_view text);

  // Writes out the buffer and closes the file. The file counts as closed even when this
  // throws EInOutError.
  void Close();

  bool IsOpen() const { return file_ != kNoFile; }
  const std::string& Path() const { return path_; }

 private:
  void Append(std::string_view bytes);
  void Flush();

  std::string path_;
  FileHandle file_ = kNoFile;
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
};

}  // namespace platform
