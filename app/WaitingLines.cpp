/*
 * Each ticket pairs a batch number with an index. Take raises the batch, so every earlier ticket
 * finds nothing, and so does the default one with batch 0.
 */
#include "app/WaitingLines.h"

#include <cassert>
#include <utility>

namespace app {

TWaitingLines::TTicket TWaitingLines::Add(std::string line) {
  lines_.push_back(std::move(line));
  return {batch_, lines_.size() - 1};
}

std::string* TWaitingLines::Find(const TTicket& ticket) {
  if (ticket.batch != batch_) return nullptr;
  assert(ticket.index < lines_.size());
  return &lines_[ticket.index];
}

std::vector<std::string> TWaitingLines::Take() {
  ++batch_;
  return std::exchange(lines_, {});
}

}  // namespace app
