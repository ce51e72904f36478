// Linux only: Windows keeps the system's own linger off (see SetLinger).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>

#include "SocketTestSupport.h"
#include "platform/LineSocket.h"

namespace platform {
namespace {

using namespace platform::testing;

TEST(LineSocketLinger, SettingDecidesTheDescriptorsOptionWhenAttached) {
  MessageLoop loop;
  PlainListener listener;
  std::unique_ptr<Peer> peer;
  struct Case {
    TSocketLingerOnOff setting;
    int timeout;
    linger expected;
  };
  // The descriptor arrives with {1, 7}, so that leaving it alone can be seen. A time-out is
  // the socket's own lingering, which needs the system's option off so that closing never
  // blocks; on without one is the system's abortive close.
  const Case cases[] = {
      {wsLingerOn, 1, {0, 0}},
      {wsLingerOn, 0, {1, 0}},
      {wsLingerOff, 1, {0, 0}},
      {wsLingerNoSet, 1, {1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + "/" + std::to_string(c.timeout));
    TCustomLineSocket sock(loop);
    sock.LingerOnOff = c.setting;
    sock.LingerTimeout = c.timeout;
    peer = std::make_unique<Peer>(listener.Port());
    UniqueSocket fd = listener.Accept();
    const linger preset{1, 7};
    setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &preset, sizeof preset);
    sock.TakeOver(fd.Release());
    linger got{};
    socklen_t len = sizeof got;
    ASSERT_EQ(getsockopt(sock.HSocket(), SOL_SOCKET, SO_LINGER, &got, &len), 0);
    EXPECT_EQ(got.l_onoff != 0, c.expected.l_onoff != 0);
    EXPECT_EQ(got.l_linger, c.expected.l_linger);
    sock.Abort();
  }
}

}  // namespace
}  // namespace platform
