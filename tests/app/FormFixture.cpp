/*
 * Support for the form tests: a free TCP port, a whole file read as bytes, a port held listening,
 * and the fixture that builds the real Qt form view with a recording URL opener and gathers every
 * error report into errors. Tests call Show or ShowListening before Fetch, since Fetch connects to
 * port.
 */
#include "tests/app/FormFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace app {

namespace {

// A TCP socket bound to all local addresses at a free port; returns it and fills port.
int BindFreePort(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof addr;
  // fd is tested first, so bind never sees a failed socket.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    throw std::runtime_error("cannot bind a free port");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

int FreePort() {
  int port = 0;
  // Closing the socket gives the chosen port back for the form to bind.
  close(BindFreePort(port));
  return port;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TPortBlocker::TPortBlocker() : fd_(BindFreePort(port_)) {
  // A backlog of 1; the port stays taken for the blocker's life.
  if (listen(fd_, 1) != 0) throw std::runtime_error("cannot listen");
}

TPortBlocker::~TPortBlocker() {
  close(fd_);
}

FormFixture::FormFixture() {
  form = std::make_unique<TQtFormView>(loop, InFolder("taliven"),
                                       std::make_unique<TRecordingUrlOpener>(opened), notifyArea,
                                       desktop);
  form->Form().OnErrorReport = [this](const std::string& text) { errors.push_back(text); };
  notifier = std::make_unique<TLoopNotifier>(
      loop, [this](const std::string& text) { errors.push_back(text); });
}

FormFixture::~FormFixture() {
  // The notifier goes before the form, the reverse of their construction.
  notifier.reset();
  form.reset();
}

void FormFixture::Show() {
  form->show();
}

void FormFixture::ShowListening() {
  WriteSettings("[Data]\r\nPort=0\r\n");
  Show();
  ASSERT_EQ(DisplayLines(), std::vector<std::string>{kWaiting});
  // Port=0 lets the server choose, so the port is read only after showing.
  port = form->Form().HttpServer.BoundPort();
}

std::string FormFixture::Fetch(const std::string& request) {
  testing_support::RawClient client(port);
  client.Send(request);
  client.ShutdownSend();  // a kept connection ends once it has answered
  // Polls until the server ends the connection; on timeout the test fails but still gets what
  // arrived.
  EXPECT_TRUE(WaitFor([&] { return client.Poll(); })) << "no end of the answer to " << request;
  return client.Received();
}

}  // namespace app
