// Linux only: Windows keeps the system's own linger off (see SetLinger).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>

#include "SocketTestSupport.h"
#include "platform/LineSocket.h"

namespace platform {
namespace {

using namespace platform::testing;

TEST(LineSocketLinger, SettingIsAppliedToTheDescriptorWhenAttached) {
  MessageLoop loop;
  PlainListener listener;
  std::unique_ptr<Peer> peer;
  struct Case {
    TSocketLingerOnOff setting;
    int timeout;
    linger expected;
  };
  // The descriptor arrives with {1, 7}, so that leaving it alone can be seen.
  const Case cases[] = {
      {wsLingerOn, 1, {1, 1}},
      {wsLingerOff, 1, {0, 0}},
      {wsLingerNoSet, 1, {1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TCustomLineSocket sock(loop);
    sock.LingerOnOff = c.setting;
    sock.LingerTimeout = c.timeout;
    peer = std::make_unique<Peer>(listener.Port());
    UniqueSocket fd = listener.Accept();
    const linger preset{1, 7};
    setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &preset, sizeof preset);
    sock.Dup(fd.Release());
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
