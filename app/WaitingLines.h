// The activity lines added since the display was last refreshed, in their order. A waiting line
// can be replaced in place through the ticket that adding it gave; once the batch has been
// taken, its tickets are stale and find nothing, so no later batch is ever written through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

class TWaitingLines {
 public:
  // Where a line waits: its batch and its place in it. The default ticket finds nothing.
  struct TTicket {
    std::uint64_t batch = 0;
    std::size_t index = 0;
  };

  TTicket Add(std::string line);
  // The line of the ticket while its batch still waits; nullptr once it has been taken.
  std::string* Find(const TTicket& ticket);
  // The waiting lines, which wait no more: every ticket given so far becomes stale.
  std::vector<std::string> Take();

  bool Empty() const { return lines_.empty(); }
  std::size_t Size() const { return lines_.size(); }

 private:
  std::vector<std::string> lines_;
  std::uint64_t batch_ = 1;  // 0 is the default ticket's
};

}  // namespace app
