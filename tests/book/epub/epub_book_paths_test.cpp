// Where mirror files go in the book, and what the book takes.
#include "book/epub/epub_book_paths.h"
#include "book/epub/epub_xml_text.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumetta {
namespace {

// Runs tables of inputs and expected results against the helpers that name mirror files inside the
// book, build relative links, tell media types from file content and write XML text and ids. The
// naming table feeds one shared BookPaths object, so its rows depend on the rows before them. The
// other tables hold independent rows, and the media type test writes real files to a temporary
// folder because the type is read from disk.
TEST(EpubBookPaths, NamesAreSafeAndNeverCollide) {
    BookPaths paths("/m/site_WEB_SRC/");
    paths.Reserve("nav.xhtml");
    struct Row {
        const char* path;
        bool page;
        const char* name;
    };
    // Names that differ only in case clash: after Guide.html, guide.html gets -1, and guide.htm,
    // which would also end in .xhtml, gets -2. Each unsuitable byte becomes one underscore, so the
    // space and the two-byte letter after "my page" give three. The nav.html row gets -1 because
    // nav.xhtml was reserved above. The repeated Guide.html row must return its first name, and a
    // path outside the root gives an empty one.
    const Row rows[] = {
        {"/m/site_WEB_SRC/h/Docs/Guide.html", true, "h/Docs/Guide.xhtml"},
        {"/m/site_WEB_SRC/h/Docs/guide.html", true, "h/Docs/guide-1.xhtml"},
        {"/m/site_WEB_SRC/h/Docs/guide.htm", true, "h/Docs/guide-2.xhtml"},
        {"/m/site_WEB_SRC/h/my page \xD1\x84.html", true, "h/my_page___.xhtml"},
        {"/m/site_WEB_SRC/h/id_5list.asp", true, "h/id_5list.xhtml"},
        {"/m/site_WEB_SRC/h/img/a b.PNG", false, "h/img/a_b.PNG"},
        {"/m/site_WEB_SRC/h/.hidden.css", false, "h/_.hidden.css"},
        {"/m/site_WEB_SRC/nav.html", true, "nav-1.xhtml"},
        {"/m/site_WEB_SRC/h/Docs/Guide.html", true, "h/Docs/Guide.xhtml"},
        {"/m/other/x.html", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(paths.Name(row.path, row.page), row.name);
    }
    // Find only looks up names that were handed out before; a path never passed to Name gives an
    // empty string.
    EXPECT_EQ(paths.Find("/m/site_WEB_SRC/h/id_5list.asp"), "h/id_5list.xhtml");
    EXPECT_EQ(paths.Find("/m/site_WEB_SRC/h/never.html"), "");
}

TEST(EpubBookPaths, RelativeHrefsAndResolvedPaths) {
    struct Href {
        const char* from;
        const char* to;
        const char* href;
    };
    // Links are relative to the folder of the linking file: from h/d/a.xhtml to h/img/i.png the
    // shared h/ drops out and one ../ leaves d.
    const Href hrefs[] = {
        {"h/a.xhtml", "h/b.xhtml", "b.xhtml"},
        {"h/d/a.xhtml", "h/img/i.png", "../img/i.png"},
        {"h/a.xhtml", "h/d/e/b.xhtml", "d/e/b.xhtml"},
        {"h/a.xhtml", "g/b.xhtml", "../g/b.xhtml"},
        {"top.xhtml", "h/b.xhtml", "h/b.xhtml"},
    };
    for (const Href& row : hrefs) {
        EXPECT_EQ(RelativeBookHref(row.from, row.to), row.href) << row.from << " -> " << row.to;
    }
    EXPECT_EQ(ResolvedPathUnder("/m/S", "/m/S/h/d", "../x/./y.html"), "/m/S/h/x/y.html");
    EXPECT_EQ(ResolvedPathUnder("/m/S", "/m/S/h", "../../../etc/passwd"), "");
    // This resolves to /m/S2/x.html, which begins with the text /m/S but lies beside that folder,
    // so a plain prefix comparison would wrongly accept it.
    EXPECT_EQ(ResolvedPathUnder("/m/S", "/m/S/h", "../../S2/x.html"), "");
}

TEST(EpubBookPaths, MediaTypesComeFromTheBytes) {
    testing::TestTempFolder temp;
    struct Row {
        const char* name;
        std::string bytes;
        const char* type;
    };
    // The smallest whole images: header, one data chunk or block, end.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) +
                            std::string(17, '\x01') +
                            std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    const std::string gif = std::string("GIF89a\1\0\1\0\0\0\0", 13) + ",....;";
    const std::string jpeg = "\xFF\xD8\xFF\xE0....\xFF\xD9";
    // The last four header bytes give the total length, 0x10 or 16, which is the 12 bytes here
    // plus four of filler. The cut.woff row keeps 14 bytes and so falls short of it.
    const std::string woff = std::string("wOFF\0\1\0\0\0\0\0\x10", 12) + "....";
    // An empty type means the book does not take the file. The cut rows lose just their ending:
    // the 12-byte IEND chunk, the GIF's closing semicolon or the JPEG's FF D9.
    const Row rows[] = {
        {"a.png", png, "image/png"},
        {"a.jpg", gif, "image/gif"}, // the bytes decide, not the name
        {"b.gif", jpeg, "image/jpeg"},
        {"f.woff", woff, "font/woff"},
        {"f.ttf", std::string("\0\1\0\0....", 8), "font/ttf"},
        {"s.css", "p{}", "text/css"},
        {"v.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "image/svg+xml"},
        {"cut.png", png.substr(0, png.size() - 12), ""},
        {"looks.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'), ""},
        {"cut.gif", gif.substr(0, gif.size() - 1), ""},
        {"cut.jpg", jpeg.substr(0, jpeg.size() - 2), ""},
        {"cut.woff", woff.substr(0, 14), ""},
        {"fake.svg", "<html>not an image</html>", ""},
        {"i.webp", "RIFF....WEBP", ""},
        {"doc.pdf", "%PDF-1.4", ""},
        {"empty.png", "", ""},
    };
    for (const Row& row : rows) {
        const std::string path = temp.str() + "/" + row.name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the type is read.
        std::ofstream(path, std::ios::binary) << row.bytes;
        EXPECT_EQ(BookMediaType(path), row.type) << row.name;
    }
    EXPECT_EQ(BookMediaType(temp.str() + "/missing.png"), "");
}

TEST(EpubXmlText, EscapesAndIds) {
    // Markup characters are escaped, while the control byte, the carriage return, the invalid byte
    // FF and the noncharacter U+FFFE are dropped. Quotes stay as they are in element text.
    EXPECT_EQ(XmlText("a<b>&\"c\"\x01\r\xFF\xEF\xBF\xBE"), "a&lt;b&gt;&amp;\"c\"");
    // With the flag set, quotes are escaped too, and the newline becomes a character reference,
    // since an XML parser would turn a raw one in an attribute into a space.
    EXPECT_EQ(XmlText("\"x\"\n", true), "&quot;x&quot;&#10;");
    EXPECT_EQ(XmlIdOf("sec-1.2_a"), "sec-1.2_a");
    EXPECT_EQ(XmlIdOf("2nd"), "_2nd");
    // A character not allowed in an id becomes an underscore and its hex code: the colon is 3a,
    // the space 20.
    EXPECT_EQ(XmlIdOf("a:b c"), "a_3ab_20c");
    EXPECT_EQ(XmlIdOf(""), "");
}

} // namespace
} // namespace lumetta
