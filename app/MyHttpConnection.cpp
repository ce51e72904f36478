#include "app/MyHttpConnection.h"

#include <algorithm>

namespace app {

namespace {

// The bytes that have arrived are taken in pieces of this size.
constexpr int kPostedPieceSize = 4096;

}  // namespace

void TMyHttpConnection::AcceptPostedData() {
  SetLineMode(false);
  PostData.clear();
  DataLine = {};
}

void TMyHttpConnection::ReceivePostedData(TPostedDataHandler& handler) {
  const std::size_t declared = static_cast<std::size_t>(ContentLength);
  char piece[kPostedPieceSize];
  if (PostData.size() >= declared) {
    // Bytes beyond the declared length are dropped unseen.
    Receive(piece, sizeof piece);
    return;
  }
  const std::size_t before = PostData.size();
  while (PostData.size() < declared) {
    const int wanted = static_cast<int>(std::min(declared - PostData.size(), sizeof piece));
    const int count = Receive(piece, wanted);
    if (count <= 0) break;
    PostData.append(piece, static_cast<std::size_t>(count));
    if (count < wanted) break;  // all that has arrived
  }
  if (PostData.size() == before) return;
  handler.ShowDataLine(*this);
  if (PostData.size() == declared) handler.RecordFormData(*this);
}

// On a kept connection the body ends at its declared length and what follows it is the next
// request, read in line mode again; the body is not kept beyond its page. On a closing one
// whatever follows is drained by ReceivePostedData until the close.
void TMyHttpConnection::AnswerPostedData(const THtmlPage& page) {
  const bool kept = KeepsConnection();
  if (kept) ResumeLineMode();
  SendPage(*this, page);
  if (kept) std::string().swap(PostData);
}

}  // namespace app
