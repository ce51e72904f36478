// DecodeUrl and GetFormValue on arbitrary bytes: neither reads past its input (AddressSanitizer
// watches the exactly sized copies), and DecodeUrl's result is shorter than its input by two
// bytes for each "%" that has at least two bytes after it.
//
// Input: a first byte whose low four bits give the length of the field name that follows; the
// rest is the text to decode and, up to its first zero byte, the form data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/UrlDecode.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The number of escapes DecodeUrl replaces, counted in one pass as it reads them.
std::size_t EscapeCount(std::string_view text) {
  std::size_t escapes = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '%' && text.size() - i > 2) {
      ++escapes;
      i += 3;
    } else {
      ++i;
    }
  }
  return escapes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t name_length = std::min<std::size_t>(data[0] & 15u, size - 1);
  const std::string name(reinterpret_cast<const char*>(data + 1), name_length);
  const std::size_t text_size = size - 1 - name_length;

  // An exactly sized copy, so that a read past the end is caught.
  const auto text = std::make_unique<char[]>(text_size);
  std::memcpy(text.get(), data + 1 + name_length, text_size);
  const std::string_view view(text.get(), text_size);

  const std::string decoded = engine::DecodeUrl(view);
  if (decoded.size() != text_size - 2 * EscapeCount(view)) Fail("DecodeUrl broke the length rule");

  const std::int32_t hex = engine::ReadHex(text.get(), static_cast<int>(text_size));
  (void)hex;

  // The form data ends at its first zero byte: a copy with exactly one terminating zero.
  const auto form = std::make_unique<char[]>(text_size + 1);
  std::memcpy(form.get(), text.get(), text_size);
  form[text_size] = '\0';
  std::string value = "stale";
  const bool found = engine::GetFormValue(form.get(), name, value);
  if (!found && !value.empty()) Fail("GetFormValue kept a value for a field it did not find");
  if (value.size() > std::strlen(form.get()))
    Fail("GetFormValue made a value longer than its data");
  if (name.empty() && found) Fail("GetFormValue found an empty name");

  value = "stale";
  if (engine::GetFormValue(nullptr, name, value) || !value.empty()) {
    Fail("GetFormValue found something in absent data");
  }
  return 0;
}
