// Prints the library's version and the QR code of a text as the app encodes it (8-bit, level M):
// its width, then one line per row with '#' for a dark module and '.' for a light one. The same
// source built for Linux and for Windows lets the two libraries be compared line by line.
#include <qrencode.h>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TEXT\n", argv[0]);
    return 2;
  }
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(argv[1], 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) {
    std::perror("QRcode_encodeString8bit");
    return 1;
  }
  std::printf("version %s\nwidth %d\n", QRcode_APIVersionString(), code->width);
  const int width = code->width;
  std::string row(static_cast<std::size_t>(width), '.');
  for (int y = 0; y < width; ++y) {
    // Bit 0 of each byte tells a dark module; the other bits describe its role.
    for (int x = 0; x < width; ++x) row[x] = (code->data[y * width + x] & 1) ? '#' : '.';
    std::puts(row.c_str());
  }
  return 0;
}
