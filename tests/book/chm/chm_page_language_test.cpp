/*
 * Checks how the language of a page is found, first on text held in memory and then on files. The
 * table feeds whole or broken pages to HtmlLanguageOfPage: the lang of an html start tag decides,
 * a meta Content-Language stands in when that tag has none, and commented-out or unclosed tags do
 * not count. The file test adds the limit on the bytes read and the empty answer for a path that
 * gives no page.
 */
#include "book/chm/chm_page_language.h"

#include "book/chm/chm_test_support.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using testing::TestTempFolder;
using testing::writeBytes;

TEST(PageLanguage, LangOfTheHtmlStartTagElseTheMetaContentLanguage) {
    struct Case {
        std::string page;
        const char* language;
    };
    // An empty lang is still an answer: with lang="" the later meta value "ja" is not used. Of
    // repeated attributes the first lang wins, trimmed, so " ko " before "en" gives "ko", while
    // xml:lang yields to a lang written after it. The UTF-16 rows need the length 30 (2 bytes of
    // mark, 14 characters of 2 bytes), since their zero bytes would end a plain literal.
    const Case cases[] = {
        {"<html lang=\"ja\"><head><title>t</title></head></html>", "ja"},
        {"<!DOCTYPE html>\n<!-- <html lang=en> -->\n<HTML LANG='zh-Hant'>", "zh-Hant"},
        {"<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ru\">",
         "ru"},
        {"<html xml:lang=\"en\" lang=\"de\">", "de"},
        {"<html lang=pt-BR>", "pt-BR"},
        {"<html data-lang=\"xx\" lang = \" ko \" lang=\"en\">", "ko"},
        {"<html\nclass=a\nlang=uk/>", "uk/"},
        {"<html/lang=pl>", "pl"},
        {"\xEF\xBB\xBF<html lang=\"el\">", "el"},
        {"<meta charset=utf-8><html lang=\"tr\">", "tr"},
        {"<htmlx lang=\"en\"><html lang=\"cs\">", "cs"},
        {"<html><head></head></html>", ""},
        {"<html><head><meta http-equiv=\"Content-Language\" content=\"ja\">", "ja"},
        {"<html lang=\"ko\"><meta http-equiv=content-language content=ja>", "ko"},
        {"<html lang=\"\"><meta http-equiv=content-language content=ja>", ""},
        {"<meta content=\"zh-CN\" HTTP-EQUIV=\"content-language\"><meta "
         "http-equiv=\"Content-Language\" content=\"en\">",
         "zh-CN"},
        {"<meta http-equiv=\"Content-Type\" content=\"ja\"><meta name=language content=ja>", ""},
        {"<html><body><meta http-equiv=\"Content-Language\" content=\"ja\">", ""},
        {"<head lang=\"ja\"><body><p lang=\"ja\">x</p></body>", ""},
        {"<body><html lang=\"ja\">", ""},
        {"<html lang=\"ja", ""},
        {"<!-- <html lang=\"ja\">", ""},
        {"", ""},
        {"<", ""},
        {"<html", ""},
        {std::string("\xFF\xFE<\0h\0t\0m\0l\0 \0l\0a\0n\0g\0=\0h\0e\0>\0", 30), "he"},
        {std::string("\xFE\xFF\0<\0h\0t\0m\0l\0 \0l\0a\0n\0g\0=\0a\0r\0>", 30), "ar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlLanguageOfPage(c.page), c.language) << c.page;
    }
}

TEST(PageLanguage, ReadsTheStartOfTheFile) {
    TestTempFolder folder;
    writeBytes(folder.path() / "ja.html", "<html lang=\"ja\"><body>" +
                                              std::string(PAGE_LANGUAGE_SCAN_BYTES, 'x') +
                                              "</body></html>");
    EXPECT_EQ(PageFileLanguage((folder.path() / "ja.html").string()), "ja");
    // An <html> tag past the bytes read is not found.
    writeBytes(folder.path() / "late.html",
               std::string(PAGE_LANGUAGE_SCAN_BYTES, ' ') + "<html lang=\"ja\">");
    // The blanks fill the scan limit exactly, so the tag starts at the first byte beyond it.
    EXPECT_EQ(PageFileLanguage((folder.path() / "late.html").string()), "");
    EXPECT_EQ(PageFileLanguage((folder.path() / "missing.html").string()), "");
    EXPECT_EQ(PageFileLanguage(folder.str()), "");
}

} // namespace
} // namespace lumetta
