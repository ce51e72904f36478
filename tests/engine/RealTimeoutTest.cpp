// The time-outs at their real length, as docserve and the program have them. A minute long, so
// it is built into the release build's tests only.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/HttpServer.h"
#include "tests/support/RawClient.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing_support::RawClient;
using testing_support::RunLoopUntil;

TEST(RealTimeout, EndsASilentConnectionAMinuteAfterItCame) {
  platform::MessageLoop loop;
  THttpServer server(loop);
  server.SetAddr("127.0.0.1");
  server.SetPort("0");
  server.Start();
  ASSERT_TRUE(server.IsListening());
  const auto start = std::chrono::steady_clock::now();
  RawClient client(server.BoundPort());
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return server.ClientCount() == 1; }));
  ASSERT_TRUE(RunLoopUntil(
      loop, [&] { return client.Poll(); }, 63s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_EQ(client.Received(), "");
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return server.ClientCount() == 0; }));
}

}  // namespace
}  // namespace engine
