#include "platform/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace platform {

void ByteQueue::Append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (capacity_ - end_ < count) MakeRoom(count);
  std::memcpy(storage_.get() + end_, bytes, count);
  end_ += count;
}

void ByteQueue::Take(std::size_t count) {
  begin_ += std::min(count, Size());
  if (begin_ == end_) Clear();
}

void ByteQueue::Clear() {
  storage_.reset();
  capacity_ = begin_ = end_ = 0;
}

// Room for count more bytes at the back: the taken front is dropped when it is at least as
// large as what is left (moving the rest costs no more than the bytes already taken);
// otherwise the storage doubles, or takes its first or its grown size.
void ByteQueue::MakeRoom(std::size_t count) {
  const std::size_t size = Size();
  if (begin_ >= size && capacity_ - size >= count) {
    std::memmove(storage_.get(), storage_.get() + begin_, size);
    begin_ = 0;
    end_ = size;
    return;
  }
  const std::size_t step =
      capacity_ == 0 ? std::min(kSmallBlock, grown_capacity_) : grown_capacity_;
  const std::size_t capacity = std::max({size + count, capacity_ * 2, step});
  auto storage = std::make_unique_for_overwrite<char[]>(capacity);
  if (size > 0) std::memcpy(storage.get(), storage_.get() + begin_, size);
  storage_ = std::move(storage);
  capacity_ = capacity;
  begin_ = 0;
  end_ = size;
}

}  // namespace platform
