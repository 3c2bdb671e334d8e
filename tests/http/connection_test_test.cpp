// The connection test: what it asks of which server, what it measures, and
// its three failures.
#include "http/connection_test.h"

#include "html/url_split.h"
#include "platform/test_temp_folder.h"
#include "support/loopback_sockets.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

using test_support::RefusingPort;
using test_support::TestHttpServer;
using testing::TestTempFolder;

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { setConnectTestFolder(folder.path().string()); }
    void TearDown() override { setConnectTestFolder({}); }
    bool folderEmpty() const { return std::filesystem::is_empty(folder.path()); }

    TestTempFolder folder;
};

TEST_F(ConnectionTest, MeasuresTheRootPageOfTheUrlsOwnServer) {
    TestHttpServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(2048, 'x'), "text/html");
    });
    std::vector<std::pair<uint64_t, uint64_t>> steps;
    ConnectResult result;
    const std::string url = server.url("/docs/Page.html?part=2#top");
    ASSERT_EQ(TestConnection(
                  url, result,
                  [&](uint64_t length, uint64_t written) { steps.emplace_back(length, written); }),
              CONNECT_MEASURED);

    EXPECT_EQ(result.server, "127.0.0.1");
    EXPECT_EQ(result.port, server.port());
    EXPECT_EQ(result.object, "/docs/Page.html?part=2");
    EXPECT_EQ(result.serviceType, static_cast<uint32_t>(SERVICE_HTTP));
    EXPECT_EQ(result.downloadSize, 2048u);
    EXPECT_GT(result.usedTime, 0u);
    EXPECT_EQ(result.bitRate, connectBitRate(2048, result.usedTime));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(uint64_t{2048}, uint64_t{2048}));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].second, steps[i - 1].second);
    }

    // One request, for the root page, with the test's agent and header.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/");
    EXPECT_EQ(requests[0].headers.find("Accept")->second, "text/*");
    EXPECT_EQ(requests[0].headers.find("User-Agent")->second.rfind("Agent :", 0), 0u);
    EXPECT_TRUE(folderEmpty());
}

TEST_F(ConnectionTest, AnEmptyRootPageMeasuresNothingButAUsedTime) {
    TestHttpServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/html");
    });
    ConnectResult result;
    ASSERT_EQ(TestConnection(server.url("/"), result), CONNECT_MEASURED);
    EXPECT_EQ(result.downloadSize, 0u);
    EXPECT_EQ(result.bitRate, 0);
    EXPECT_GT(result.usedTime, 0u);
}

TEST_F(ConnectionTest, FailuresGiveTheirResults) {
    RefusingPort refusing;
    ConnectResult result;
    EXPECT_EQ(TestConnection(refusing.url("/"), result), CONNECT_URL_FAILED);
    EXPECT_EQ(TestConnection("not a url", result), CONNECT_URL_FAILED);

    TestHttpServer server;
    setConnectTestFolder(folder.path().string() + "/missing");
    EXPECT_EQ(TestConnection(server.url("/"), result), CONNECT_FILE_FAILED);
}

TEST_F(ConnectionTest, TheTemporaryFileNeverGoesThroughAnExistingName) {
    const std::string target = folder.path().string() + "/target";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, folder.path().string() + "/~tmp0.tst");
    TestHttpServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("overwrite?", "text/html");
    });
    ConnectResult result;
    ASSERT_EQ(TestConnection(server.url("/"), result), CONNECT_MEASURED);
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(std::filesystem::exists(folder.path().string() + "/~tmp1.tst"));
}

TEST(ConnectBitRate, BitsPerSecondTruncatedWithTenMillisecondsForNone) {
    EXPECT_EQ(connectBitRate(0, 10), 0);
    EXPECT_EQ(connectBitRate(1000, 1000), 8000);
    EXPECT_EQ(connectBitRate(2048, 0), 2048 * 800);
    EXPECT_EQ(connectBitRate(1, 3), 2666);
}

} // namespace
} // namespace lumetta
