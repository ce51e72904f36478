// A queue of bytes: appended at the back, taken from the front.
//
// Taking bytes only moves a mark; the taken front is dropped when it has grown large and is at
// least half of what is stored, so a long stream costs each byte one copy in, amortised. The
// storage exists only while the queue holds bytes: emptying the queue frees it, so an idle
// connection holds no buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

class ByteQueue {
 public:
  // A queue that usually fills up to a known size (grown_capacity) takes a small block first,
  // enough for a short message, and grows to that size in one step when it needs more: a short
  // answer then touches 4 KiB instead of 64, and 50 clients with short answers hold 200 KiB
  // instead of 3 MiB.
  explicit ByteQueue(std::size_t grown_capacity = 0) : grown_capacity_(grown_capacity) {}
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  std::size_t Size() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }
  // The bytes held, front first; valid until the queue is next changed.
  const char* Data() const { return storage_.get() + begin_; }
  std::string_view View() const { return {Data(), Size()}; }

  void Append(const char* bytes, std::size_t count);
  // Removes count bytes (at most Size()) from the front.
  void Take(std::size_t count);
  // Removes everything and frees the storage.
  void Clear();

 private:
  void MakeRoom(std::size_t count);

  static constexpr std::size_t kSmallBlock = 4096;

  std::size_t grown_capacity_;
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace platform
