#include "tests/app/FormFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace app {

namespace {

// A TCP socket bound to address at a free port; returns the descriptor and fills port.
int BindFreePort(in_addr_t address, std::string& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(address);
  socklen_t length = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    throw std::runtime_error("cannot bind a free port");
  }
  port = std::to_string(ntohs(addr.sin_port));
  return fd;
}

}  // namespace

std::string FreePort() {
  std::string port;
  close(BindFreePort(INADDR_ANY, port));
  return port;
}

TTestClient::TTestClient(const std::string& port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Close();
}

TTestClient::~TTestClient() {
  Close();
}

void TTestClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

TPortBlocker::TPortBlocker() : fd_(BindFreePort(INADDR_ANY, port_)) {
  if (listen(fd_, 1) != 0) throw std::runtime_error("cannot listen");
}

TPortBlocker::~TPortBlocker() {
  close(fd_);
}

FormFixture::FormFixture() {
  form = std::make_unique<TTalivenForm>(loop, folder / "taliven",
                                        std::make_unique<TRecordingUrlOpener>(opened));
  form->OnErrorReport = [this](const std::string& text) { errors.push_back(text); };
  notifier = std::make_unique<TLoopNotifier>(
      loop, [this](const std::string& text) { errors.push_back(text); });
}

FormFixture::~FormFixture() {
  notifier.reset();
  form.reset();
}

void FormFixture::WriteSettings(const std::string& content) {
  platform::WriteWholeFile(folder / "taliven.ini", content);
}

std::string FormFixture::ReadSettings() const {
  return platform::ReadWholeFile(folder / "taliven.ini");
}

void FormFixture::Show() {
  form->show();
}

}  // namespace app
