#include "engine/DocumentName.h"

#include "engine/UrlDecode.h"
#include "engine/WindowsName.h"
#include "platform/AsciiText.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

using platform::IsSeparator;
using platform::nrWindows;
using platform::TNameRule;

char Separator(TNameRule rule) {
  return rule == nrWindows ? '\\' : '/';
}

// Length of what makes `name` absolute: "/" (POSIX); a drive and a separator ("c:\"), or a
// leading separator (Windows); 0 for a relative name.
std::size_t RootLength(std::string_view name, TNameRule rule) {
  if (rule == nrWindows && name.size() >= 3 && name[1] == ':' && IsSeparator(name[2], rule)) {
    const char drive = platform::AsciiLower(name[0]);
    if (drive >= 'a' && drive <= 'z') return 3;
  }
  return !name.empty() && IsSeparator(name[0], rule) ? 1 : 0;
}

// `name` made absolute against the current folder; empty when that folder is unknown.
std::string AbsoluteName(std::string_view name, TNameRule rule) {
  if (RootLength(name, rule) > 0) return std::string(name);
  const std::string current = platform::CurrentFolder();
  if (current.empty()) return {};
  return current + Separator(rule) + std::string(name);
}

// The part of `document` that the request gave: what follows `docDir`, or all of it when the
// application named a document elsewhere.
std::string_view NamePastFolder(std::string_view docDir, std::string_view document) {
  return document.starts_with(docDir) ? document.substr(docDir.size()) : document;
}

// "a.htm/" and "a.htm/." name a folder, even where normalising would leave "a.htm".
bool NamesFolder(std::string_view document, TNameRule rule) {
  if (document.ends_with('.')) document.remove_suffix(1);
  return !document.empty() && IsSeparator(document.back(), rule);
}

}  // namespace

std::string ResolveFolderName(std::string_view docDir, TNameRule rule) {
  const std::string folder = AbsoluteName(docDir, rule);
  return folder.empty() ? folder : NormalizePath(folder, rule);
}

bool IsInside(std::string_view folder, std::string_view name, TNameRule rule) {
  if (!name.starts_with(folder) || name.size() <= folder.size()) return false;
  return folder.size() == RootLength(folder, rule) || IsSeparator(name[folder.size()], rule);
}

std::string BuildDocumentName(std::string_view docDir, std::string_view path,
                              std::string_view defaultDoc, TNameRule rule) {
  std::string name(docDir);
  if (!path.starts_with('/')) name += '/';
  name += DecodeUrl(path);
  // An empty path leaves the separator added above as the last byte.
  if (path.empty() || path.ends_with('/')) name += defaultDoc;
  // Windows writes its separator: every slash becomes one.
  if (rule == nrWindows) std::replace(name.begin(), name.end(), '/', Separator(rule));
  return name;
}

std::string NormalizePath(std::string_view name, TNameRule rule) {
  const std::size_t root = RootLength(name, rule);
  std::vector<std::string_view> segments;
  std::size_t start = root;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end], rule)) ++end;
    std::string_view segment = name.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
        continue;
      }
      if (root > 0) continue;
    }
    segments.push_back(segment);
  }

  std::string result(name.substr(0, root));
  if (root > 0) result.back() = Separator(rule);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += Separator(rule);
    result += segments[i];
  }
  return result.empty() ? "." : result;
}

std::string ResolveDocumentName(std::string_view docDir, std::string_view document,
                                TNameRule rule) {
  // A zero byte would make the C library look up a shorter, different name.
  if (docDir.find('\0') != std::string_view::npos || document.find('\0') != std::string_view::npos)
    return {};
  if (rule == nrWindows && !IsSafeWindowsName(NamePastFolder(docDir, document))) return {};
  if (NamesFolder(document, rule)) return {};
  const std::string folder = ResolveFolderName(docDir, rule);
  std::string name = AbsoluteName(document, rule);
  if (folder.empty() || name.empty()) return {};
  name = NormalizePath(name, rule);
  return IsInside(folder, name, rule) ? name : std::string();
}

std::unique_ptr<platform::TFileStream> OpenPresentDocument(std::string_view docDir,
                                                           std::string_view document,
                                                           platform::TFileStatus& status) {
  const std::string name = ResolveDocumentName(docDir, document);
  if (name.empty()) return nullptr;
  return platform::TFileStream::OpenRegularFile(name, status);
}

}  // namespace engine
