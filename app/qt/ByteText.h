// The Qt window shows bytes one character each (Latin-1), so that nothing is converted and
// every byte comes back as it went in.
#pragma once

#include <QString>

#include <string>

namespace app {

inline QString BytesAsText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string TextAsBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace app
