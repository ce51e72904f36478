// Running out of descriptors, in a child process with a low limit of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "platform/ListenSocket.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

using namespace platform::testing;

constexpr int kRoomForClients = 4;

// Writes and reads one int through a pipe.
void WriteInt(int fd, int value) {
  (void)!write(fd, &value, sizeof value);
}
bool ReadInt(int fd, int& value) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 20000) == 1 && read(fd, &value, sizeof value) == sizeof value;
}

int HighestOpenDescriptor() {
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  return highest;
}

// The child: a banner server with room for only a few clients. Reports its port, then 0 each
// time its last client has gone, and at the end how often its loop woke up.
int RunServerWithFewDescriptors(int report_fd, int control_fd) {
  MessageLoop loop;
  TListenSocket listener(loop);
  listener.Port = "0";
  listener.Addr = "127.0.0.1";
  listener.Banner = "hi";
  listener.Listen();
  if (listener.State() != wsListening) return 1;
  // Under UndefinedBehaviorSanitizer the first check of each dynamic type needs a pipe, which
  // cannot be had once descriptors have run out: one client served in full beforehand makes
  // those checks while there is room.
  {
    bool connected = false;
    listener.OnClientConnect = [&](TListenSocket&, TClientSocket&, std::uint16_t) {
      connected = true;
    };
    Peer warm_up(listener.BoundPort());
    RunLoopUntil(loop, [&] {
      warm_up.ReadAvailable();
      return warm_up.Received() == "hi\r\n";
    });
    warm_up.Close();
    if (!RunLoopUntil(loop, [&] { return connected && listener.ClientCount() == 0; })) return 3;
    listener.OnClientConnect = nullptr;
  }
  const int highest = HighestOpenDescriptor();
  const rlimit low{static_cast<rlim_t>(highest + 1 + kRoomForClients),
                   static_cast<rlim_t>(highest + 1 + kRoomForClients)};
  if (setrlimit(RLIMIT_NOFILE, &low) < 0) return 2;
  // Fills the gaps below the highest descriptor, so that exactly the room above it is free.
  std::vector<UniqueFd> fillers;
  for (;;) {
    UniqueFd filler(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!filler || filler.Get() > highest) break;
    fillers.push_back(std::move(filler));
  }
  WriteInt(report_fd, listener.BoundPort());
  int wake_ups = 0;
  bool had_clients = false;
  for (;;) {
    pollfd ready[2] = {{loop.Fd(), POLLIN, 0}, {control_fd, POLLIN, 0}};
    if (poll(ready, 2, 20000) <= 0 || ready[1].revents) break;
    ++wake_ups;
    loop.ProcessMessages();
    if (listener.ClientCount() > 0) had_clients = true;
    if (had_clients && listener.ClientCount() == 0) {
      WriteInt(report_fd, 0);  // every client has gone: descriptors are free again
      had_clients = false;
    }
  }
  WriteInt(report_fd, wake_ups);
  return 0;
}

// Waits until the peer has its banner or has been closed; true when it got the banner.
bool Served(Peer& peer, std::chrono::steady_clock::time_point deadline) {
  while (peer.Received() != "hi\r\n" && !peer.Ended() &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{static_cast<int>(peer.Fd()), POLLIN, 0};
    poll(&ready, 1, 100);
    peer.ReadAvailable();
  }
  EXPECT_TRUE(peer.Received() == "hi\r\n" || peer.Ended()) << "left hanging";
  return peer.Received() == "hi\r\n";
}

TEST(DescriptorExhaustion, ConnectionsBeyondTheLimitAreClosedAtOnceAndTheLoopDoesNotSpin) {
  int report[2], control[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(control, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    close(control[1]);
    _exit(RunServerWithFewDescriptors(report[1], control[0]));
  }
  close(report[1]);
  close(control[0]);
  UniqueFd report_fd(report[0]), control_fd(control[1]);

  int port = 0;
  ASSERT_TRUE(ReadInt(report_fd.Get(), port));
  constexpr int kPeers = 30;
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < kPeers; ++i) peers.push_back(std::make_unique<Peer>(port));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int served = 0;
  for (auto& peer : peers) served += Served(*peer, deadline) ? 1 : 0;
  EXPECT_GE(served, 1);
  EXPECT_LE(served, kRoomForClients);

  // Once descriptors are free again, clients are served again.
  peers.clear();
  int all_gone = -1;
  ASSERT_TRUE(ReadInt(report_fd.Get(), all_gone));
  Peer again(port);
  EXPECT_TRUE(Served(again, std::chrono::steady_clock::now() + 10s));
  again.Close();
  ASSERT_TRUE(ReadInt(report_fd.Get(), all_gone));

  (void)!write(control_fd.Get(), "q", 1);
  int wake_ups = -1;
  ASSERT_TRUE(ReadInt(report_fd.Get(), wake_ups));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // A few wake-ups per connection; a loop spinning on a connection it cannot take wakes up
  // without end while the clients wait.
  EXPECT_LT(wake_ups, 40 * kPeers) << wake_ups << " wake-ups";
  std::printf("wake-ups of the exhausted server: %d\n", wake_ups);
}

}  // namespace
}  // namespace platform
