// Which folder a request may see listed, and which of its entries: the folder and what its
// entries lead to lie inside the document folder, and nothing hidden is shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/FolderListing.h"
#include "platform/FileCalls.h"
#include "platform/NameRule.h"

namespace engine {

struct TListedFolder {
  std::string Name;     // absolute and normalised, as the own files' names are written
  bool AtTop = false;   // the document folder itself
  std::string RealTop;  // the document folder with its links resolved, where entries must lead
};

// Whether an entry of a listed folder is shown by its name alone: not empty, not beginning with
// "." (hidden by convention), and passing the target's name rule (under the Windows rule,
// IsSafeWindowsName).
bool MayBeListed(std::string_view name, platform::TNameRule rule);

// The folder that `document`, a name BuildDocumentName made for a path ending in "/" (so ending
// in `defaultDoc`), asks to have listed: none when the name does not resolve inside `docDir`,
// when the folder itself (links resolved) does not lie there, when one of its names past
// `docDir` may not be listed, or when anything is found by the default document's name. A few
// status calls.
std::optional<TListedFolder> FolderToList(std::string_view docDir, std::string_view document);

// True when `document`, a name BuildDocumentName made for a path without a final "/", is a
// folder inside `docDir` (links resolved) whose names past `docDir` may all be listed: the
// request is sent to the folder's path with "/" added, whether or not it holds its default
// document.
bool NamesListableFolder(std::string_view docDir, std::string_view document);

// Asked for each entry that the name rules let through: true hides it. `name` is the entry's
// absolute, normalised name, `status` what it leads to.
using TEntryHidden = std::function<bool(const std::string& name, const platform::TFileStatus&)>;

// The entries of `folder` that may be listed, the first kMostListedEntries of them in the
// page's order kept and the others counted. Left out: what MayBeListed refuses, what `hidden`
// hides, and links that lead outside the document folder. One or two status calls per entry,
// and a resolution of every link. None when the folder cannot be read.
std::optional<TListingCollector> ListFolderEntries(const TListedFolder& folder,
                                                   const TEntryHidden& hidden);

}  // namespace engine
