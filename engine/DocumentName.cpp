#include "engine/DocumentName.h"

#include "engine/UrlDecode.h"
#include "platform/PathRules.h"

#include <vector>

namespace engine {
namespace {

// `name` made absolute against the current folder; empty when that folder is unknown.
std::string AbsoluteName(std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  const std::string current = platform::CurrentFolder();
  if (current.empty()) return {};
  return current + '/' + std::string(name);
}

// True when the normalised absolute `name` lies strictly below the normalised absolute `folder`.
bool IsInside(std::string_view folder, std::string_view name) {
  if (folder == "/") return name.size() > 1;
  return name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/';
}

}  // namespace

std::string BuildDocumentName(std::string_view docDir, std::string_view path,
                              std::string_view defaultDoc) {
  std::string name(docDir);
  if (!path.starts_with('/')) name += '/';
  name += DecodeUrl(path);
  // An empty path leaves the separator added above as the last byte.
  if (path.empty() || path.ends_with('/')) name += defaultDoc;
  return name;
}

std::string NormalizePath(std::string_view name) {
  bool absolute = name.starts_with('/');
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    segments.push_back(segment);
  }

  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += '/';
    result += segments[i];
  }
  return result.empty() ? "." : result;
}

std::string ResolveDocumentName(std::string_view docDir, std::string_view document) {
  // A zero byte would make the C library look up a shorter, different name.
  if (docDir.find('\0') != std::string_view::npos || document.find('\0') != std::string_view::npos)
    return {};
  // "a.htm/" and "a.htm/." name a folder, even where normalising would leave "a.htm".
  if (document.ends_with('/') || document.ends_with("/.")) return {};
  std::string folder = AbsoluteName(docDir);
  std::string name = AbsoluteName(document);
  if (folder.empty() || name.empty()) return {};
  folder = NormalizePath(folder);
  name = NormalizePath(name);
  return IsInside(folder, name) ? name : std::string();
}

std::unique_ptr<platform::TFileStream> OpenPresentDocument(
    std::string_view docDir, std::string_view document,
    platform::TFileStream::TFileStatus& status) {
  const std::string name = ResolveDocumentName(docDir, document);
  if (name.empty()) return nullptr;
  return platform::TFileStream::OpenRegularFile(name, status);
}

bool IsDocumentPresent(std::string_view docDir, std::string_view document) {
  platform::TFileStream::TFileStatus status;
  return OpenPresentDocument(docDir, document, status) != nullptr;
}

}  // namespace engine
