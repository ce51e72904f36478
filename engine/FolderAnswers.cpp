// The connection's answers for folders: the listing of a folder without its default document,
// and the redirect of a folder's path without its final "/".
#include <string>
#include <string_view>

#include "engine/FolderListing.h"
#include "engine/HttpConnection.h"
#include "engine/ListedFolder.h"
#include "engine/UrlDecode.h"

namespace engine {
namespace {

// The request's path and query for a Location line: a control byte (a CR that the request line
// carried would end the line) or a byte outside ASCII is percent-encoded.
std::string LocationText(std::string_view path, std::string_view query) {
  const auto printable = [](unsigned char byte) { return byte > 0x20 && byte < 0x7F; };
  std::string location;
  AppendPercentEncoded(location, path, printable);
  location += '/';
  if (!query.empty()) {
    location += '?';
    AppendPercentEncoded(location, query, printable);
  }
  return location;
}

}  // namespace

void THttpConnection::DoListingEntry(const std::string& Name, const platform::TFileStatus& File,
                                     bool& Hidden) {
  if (OnListingEntry) OnListingEntry(*this, Name, File, Hidden);
}

bool THttpConnection::ReplyWithFolder(bool WithBody) {
  if (!ListsFolders || !ListsFolders()) return false;
  if (!Path.ends_with('/')) {
    if (!NamesListableFolder(DocDir, Document)) return false;
    EndWithPrepared(AnswerHead("301 Moved Permanently", {{"Location", LocationText(Path, Params)},
                                                         {"Content-Length", "0"}}));
    return true;
  }
  const std::optional<TListedFolder> folder = FolderToList(DocDir, Document);
  if (!folder) return false;
  std::optional<TListingCollector> entries =
      ListFolderEntries(*folder, [this](const std::string& name, const auto& status) {
        bool hidden = false;
        DoListingEntry(name, status, hidden);
        return hidden;
      });
  if (!entries) return false;
  const std::size_t unlisted = entries->Unlisted();
  const std::string page = FolderListingPage(Path, folder->AtTop, entries->TakeSorted(), unlisted);
  const std::string length = std::to_string(page.size());
  constexpr std::string_view kType = "text/html; charset=utf-8";
  // An HTTP/1.0 cache knows no Cache-Control.
  std::string answer =
      Version == "HTTP/1.1"
          ? AnswerHead("200 OK", {{"Content-Type", kType},
                                  {"Content-Length", length},
                                  {"Cache-Control", "no-cache"}})
          : AnswerHead("200 OK", {{"Content-Type", kType}, {"Content-Length", length}});
  if (WithBody) answer += page;
  EndWithPrepared(std::move(answer));
  return true;
}

}  // namespace engine
