// docserve FOLDER PORT [ADDR]: the engine alone, serving FOLDER on PORT of ADDR (every local
// address when none is given), with the monitor window's settings, until SIGINT or SIGTERM. A
// tool for benchmarks and tests.
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>

#include "engine/HttpServer.h"
#include "platform/MessageLoop.h"
#include "platform/ResourceLimits.h"

namespace {

// Ends the loop when SIGINT or SIGTERM arrives; the signals are taken from a signalfd.
class QuitOnSignal : private platform::IoHandler {
 public:
  explicit QuitOnSignal(platform::MessageLoop& loop) : loop_(loop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ >= 0) loop_.Watch(fd_, EPOLLIN, *this);
  }
  ~QuitOnSignal() {
    if (fd_ < 0) return;
    loop_.Unwatch(fd_);
    close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

 private:
  void HandleIo(std::uint32_t) override { loop_.Quit(); }

  platform::MessageLoop& loop_;
  int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: docserve FOLDER PORT [ADDR]\n");
    return 2;
  }
  platform::RaiseOpenFileLimit();
  platform::MessageLoop loop;
  QuitOnSignal quit(loop);
  if (!quit.Ok()) {
    std::perror("docserve: signalfd");
    return 1;
  }

  engine::THttpServer server(loop);
  server.DocDir = argv[1];
  server.DefaultDoc = "index.htm";
  server.LingerOnOff = platform::wsLingerOn;
  server.LingerTimeout = 1;
  server.SetAddr(argc == 4 ? argv[3] : "0.0.0.0");
  server.SetPort(argv[2]);
  server.Start();
  if (!server.IsListening()) {
    std::fprintf(stderr, "docserve: cannot listen on port %s: %s\n", argv[2],
                 server.LastListenError().c_str());
    return 1;
  }
  std::printf("docserve: serving %s on port %d\n", argv[1], server.BoundPort());
  std::fflush(stdout);
  loop.Run();
  return 0;
}
