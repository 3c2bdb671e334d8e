// A collection-mode job end to end on a loopback site: the collection pages
// are written, a session fetches what they link to, and at its end the links
// to files that never came go back to the web.
#include "book/collection/collection_pages.h"

#include "engine/crawl_test_support.h"
#include "engine/fake_session_host.h"
#include "engine/scope_rules.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetta {
namespace {

using test_support::TestHttpServer;
using testing::FakeSessionHost;
using testing::readWholeFile;
using testing::waitFor;

class CollectionSessionTest : public testing::CrawlFixture {
protected:
    CollectionSessionTest() {
        ClearCollectionOutput();
        system().APP_WORK_MODE = 0;
        system().DOWN_MODE = 0;
        site_.server().Get("/dir/pics/a.gif", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("GIF89a", "image/gif");
        });
        site_.server().Get("/dir/next.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>next</body></html>", "text/html");
        });
    }
    ~CollectionSessionTest() override { ClearCollectionOutput(); }

    // The collection-mode start: pages written, then the session given the
    // page URLs, the gathered links and the written pages, and run to its
    // end.
    void start(const CollectionOutline& outline) {
        ClearCollectionOutput();
        const std::string folder = sourceFolder() + "/";
        WriteCollectionIndex(outline, folder);
        WriteCollection(outline, folder, download(), system(), false);
        TWebSession session(&host_);
        session.addRootUrl("");
        std::vector<std::string> urls;
        std::vector<std::string> links;
        for (const CollectionOutline::Page& page : outline.pages) {
            urls.push_back(page.url);
            for (const std::string& link : page.links) {
                links.push_back("\x01" + link);
            }
        }
        session.addCollectedUrls(urls);
        session.queueFoundLinks(links, DOWN_MODE_ALL_LINKS, FOLLOW_PAGES_AND_RESOURCES);
        session.addWrittenPages(CollectedPageLinks());
        ASSERT_EQ(session.start("", jobPath_, 3), 1);
        session.enableProgress();
        session.resumeAll();
        ASSERT_TRUE(waitFor([&] { return session.getState() == STATE_STOPPED; }));
        session.stopThread();
    }

    TestHttpServer site_;
    FakeSessionHost host_;
};

TEST_F(CollectionSessionTest, CollectedPagesLinkToWhatCameAndToTheWebForTheRest) {
    CollectionOutline outline;
    outline.pages = {
        {site_.url("/dir/p.htm"),
         "P",
         {"<p><img src=\"Pics/A.GIF\"><a href=\"gone.html#x\">g</a>"
          "<a href=\"next.html\">n</a></p>"},
         {site_.url("/dir/pics/a.gif"), site_.url("/dir/gone.html"), site_.url("/dir/next.html")}}};
    const std::string expected = "<html> \n<body><br><p><img src=\"./pics/a.gif\"><a href=\"" +
                                 site_.url("/dir/gone.html") +
                                 "#x\">g</a><a href=\"./next.html\">n</a></p></br></body> \n"
                                 "</html>";
    start(outline);
    // The image the collection lower-cased is fetched under that name, and
    // the page's link reaches it; the page that never came is on the web.
    EXPECT_EQ(readWholeFile(localFile(site_.url("/dir/pics/a.gif"))), "GIF89a");
    EXPECT_EQ(site_.requestCount("/dir/Pics/A.GIF"), 0u);
    EXPECT_EQ(readWholeFile(localFile(site_.url("/dir/p.htm"))), expected);

    // A second start into the same mirror: the page is written afresh and
    // repaired again, and the session never rewrites it as a download.
    start(outline);
    EXPECT_EQ(readWholeFile(localFile(site_.url("/dir/p.htm"))), expected);
    EXPECT_EQ(site_.requestCount("/dir/p.htm"), 0u);
}

} // namespace
} // namespace lumetta
