#include "engine/ListedFolder.h"

#include <algorithm>

#include "engine/DocumentName.h"
#include "engine/WindowsName.h"
#include "platform/FileIdentity.h"
#include "platform/FolderEntries.h"
#include "platform/PathRules.h"

namespace engine {
namespace {

using platform::kNativeNameRule;

// True when what `name` leads to, links resolved, is `realDocDir` or lies below it.
bool LeadsInside(const std::string& realDocDir, const std::string& name) {
  const std::string real = platform::RealName(name);
  if (real.empty() || realDocDir.empty()) return false;
  return real == realDocDir || IsInside(realDocDir, real, kNativeNameRule);
}

// True when every name of `folder` past `top` (both resolved) may be listed.
bool PathMayBeListed(std::string_view top, std::string_view folder) {
  std::string_view rest = folder.substr(top.size());
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !platform::IsSeparator(rest[end], kNativeNameRule)) ++end;
    if (end > 0 && !MayBeListed(rest.substr(0, end), kNativeNameRule)) return false;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return true;
}

// The full name of an entry of folder; a root folder already ends with its separator.
std::string EntryName(const std::string& folder, std::string_view entry) {
  std::string name = folder;
  if (!platform::IsSeparator(name.back(), kNativeNameRule)) name += platform::kPathSeparator;
  name += entry;
  return name;
}

}  // namespace

bool MayBeListed(std::string_view name, platform::TNameRule rule) {
  if (name.empty() || name.front() == '.') return false;
  return rule != platform::nrWindows || IsSafeWindowsName(name);
}

std::optional<TListedFolder> FolderToList(std::string_view docDir, std::string_view document) {
  const std::string top = ResolveFolderName(docDir);
  const std::string index = ResolveDocumentName(docDir, document);
  if (top.empty() || index.empty()) return std::nullopt;
  const std::size_t separator = platform::LastSeparator(index);
  if (separator == std::string::npos) return std::nullopt;
  TListedFolder folder{index.substr(0, separator), false, {}};
  // A root folder keeps its separator, as normalising writes it.
  if (folder.Name.size() < top.size()) folder.Name = top;
  folder.AtTop = folder.Name == top;
  if (!folder.AtTop && !PathMayBeListed(top, folder.Name)) return std::nullopt;
  if (!platform::IsFolder(folder.Name) || platform::IdentifyFile(index)) return std::nullopt;
  folder.RealTop = platform::RealName(top);
  if (!LeadsInside(folder.RealTop, folder.Name)) return std::nullopt;
  return folder;
}

bool NamesListableFolder(std::string_view docDir, std::string_view document) {
  const std::string folder = ResolveDocumentName(docDir, document);
  // Only a folder is redirected, whether or not it holds its default document.
  if (folder.empty() || !platform::IsFolder(folder)) return false;
  const std::string top = ResolveFolderName(docDir);
  return PathMayBeListed(top, folder) && LeadsInside(platform::RealName(top), folder);
}

std::optional<TListingCollector> ListFolderEntries(const TListedFolder& folder,
                                                   const TEntryHidden& hidden) {
  TListingCollector collector;
  const bool read = platform::ForEachFolderEntry(folder.Name, [&](platform::TFolderEntry& entry) {
    if (!MayBeListed(entry.Name, kNativeNameRule)) return;
    const std::string name = EntryName(folder.Name, entry.Name);
    if (entry.IsLink && !LeadsInside(folder.RealTop, name)) return;
    if (hidden && hidden(name, entry.Status)) return;
    collector.Add({std::move(entry.Name), entry.IsFolder, entry.Status.Size,
                   platform::LocalTimeOf(entry.Status.LastWrite)});
  });
  if (!read) return std::nullopt;
  return collector;
}

}  // namespace engine
