#include "platform/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetta {
namespace {

struct Report {
    std::string message;
    int exitCode;
};

TEST(FatalError, InstalledHandlerReceivesTheReportAndCanBeReplaced) {
    std::vector<Report> first;
    std::vector<Report> second;
    const FatalErrorHandler previous =
        setFatalErrorHandler([&](std::string_view message, int code) {
            first.push_back({std::string(message), code});
        });

    reportFatalError("disk gone", -3);
    const FatalErrorHandler returned =
        setFatalErrorHandler([&](std::string_view message, int code) {
            second.push_back({std::string(message), code});
        });
    reportFatalError("again", 7);
    setFatalErrorHandler(previous);

    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].message, "disk gone");
    EXPECT_EQ(first[0].exitCode, -3);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].message, "again");
    EXPECT_EQ(second[0].exitCode, 7);

    // The handler handed back is the one installed before: calling it lands
    // in `first`.
    ASSERT_TRUE(returned);
    returned("through the returned handler", 1);
    EXPECT_EQ(first.size(), 2u);
}

TEST(FatalErrorDeathTest, DefaultHandlerPrintsAndExitsWithTheCode) {
    // Other tests leave threads behind; re-executing the test binary for the
    // death test keeps the child from inheriting them half-way.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalErrorHandler previous = setFatalErrorHandler(nullptr);
    EXPECT_EXIT(reportFatalError("cannot go on", 9), ::testing::ExitedWithCode(9), "cannot go on");
    // A negative code reaches the parent as its low eight bits.
    EXPECT_EXIT(reportFatalError("minus three", -3), ::testing::ExitedWithCode(-3 & 0xFF),
                "minus three");
    setFatalErrorHandler(previous);
}

} // namespace
} // namespace lumetta
