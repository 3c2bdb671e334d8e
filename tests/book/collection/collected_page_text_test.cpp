// The texts of collection pages before cleaning: the wrapping of caught
// elements and the index page.
#include "book/collection/collected_page_text.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

const std::string SCRIPT(COLLECTED_PAGE_SCRIPT);

TEST(CollectedPageText, WrapsTheElementsByWhatTheyHold) {
    const struct {
        const char* what;
        std::vector<std::string> elements;
        std::string text;
    } rows[] = {
        {"neither html nor body",
         {"<p>a</p>", "<img src=x.gif>"},
         "<html> \n" + SCRIPT + "<body><br><p>a</p></br><br><img src=x.gif></br></body> \n</html>"},
        {"body only",
         {"<BODY class=b>t</BODY>"},
         "<html> \n" + SCRIPT + "<br><BODY class=b>t</BODY></br>\n</html>"},
        {"html and body",
         {"<Html><head></head><Body>t</Body></Html>"},
         "<br><Html><head></head>" + SCRIPT + "<Body>t</Body></Html></br>"},
        {"html only, after its start tag",
         {"<HTML lang=\"a>b\" x='>'><p>t</p></HTML>"},
         "<br><HTML lang=\"a>b\" x='>'>" + SCRIPT + "<p>t</p></HTML></br>"},
        {"html start tag that never ends",
         {"<html lang=\"x"},
         "<br>" + SCRIPT + "<html lang=\"x</br>"},
        {"no elements", {}, "<html> \n" + SCRIPT + "<body></body> \n</html>"},
        {"text beyond ASCII declares UTF-8",
         {"<p>\xC3\xA9t\xC3\xA9</p>"},
         "<meta charset=\"utf-8\"><html> \n" + SCRIPT +
             "<body><br><p>\xC3\xA9t\xC3\xA9</p></br></body> \n</html>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CollectedPageText(row.elements), row.text);
    }
}

TEST(CollectionIndexText, OneLinePerNameablePageWithEscapedNames) {
    CollectionOutline outline;
    outline.pages = {
        {"http://Host/news/a.html?id=5", "A \"quoted\" <b> & more", {}},
        {"about:blank", "Blank", {}},
        {"http://host/caf%C3%A9.htm", "Page1", {}},
    };
    EXPECT_EQ(CollectionIndexText(outline),
              "<html> \n<body>"
              "<DIV><br><A title=\"A &quot;quoted&quot; &lt;b&gt; &amp; more\" "
              "href=\"./host/news/id_5a.html\" target=_top>"
              "A &quot;quoted&quot; &lt;b&gt; &amp; more</A></br></DIV>\n"
              "<DIV><br><A title=\"Page1\" href=\"./host/caf%C3%A9.htm\" "
              "target=_top>Page1</A></br></DIV>\n"
              "</body> \n</html> ");
}

TEST(CollectionIndexText, NamesBeyondAsciiBecomeCharacterReferences) {
    // Some help viewers read every page of a book in the book's code page,
    // whatever the page declares: the index page stays plain ASCII.
    const struct {
        std::string name;
        std::string written;
    } rows[] = {
        {"2.1.\u00a0Intro", "2.1.&#160;Intro"},
        {"\u0420\u0443\u0441", "&#1056;&#1091;&#1089;"},
        {"\u65e5\u672c & co", "&#26085;&#26412; &amp; co"},
        {"\U0001F600!", "&#128512;!"},
        {"bad\xff\xc3", "bad&#65533;&#65533;"},
        {"over\xc0\xaflong", "over&#65533;&#65533;long"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written);
        CollectionOutline outline;
        outline.pages = {{"http://host/a.html", row.name, {}}};
        EXPECT_EQ(CollectionIndexText(outline),
                  "<html> \n<body>"
                  "<DIV><br><A title=\"" +
                      row.written + "\" href=\"./host/a.html\" target=_top>" + row.written +
                      "</A></br></DIV>\n"
                      "</body> \n</html> ");
    }
}

} // namespace
} // namespace lumetta
