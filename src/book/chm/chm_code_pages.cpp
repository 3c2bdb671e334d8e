/*
 * Translates charset names to code page numbers, and those numbers to the encoding names that
 * iconv takes. A caller can chain the two lookups, since the number from the first is the key of
 * the second. Both scan a table from its start; only the first keeps state, the index of its last
 * match, to shorten repeated queries for the same name.
 */
#include "book/chm/chm_code_pages.h"

#include "html/text_utils.h"

#include <atomic>
#include <cstddef>

namespace lumetta {
namespace {

// The mapping runs one way only, as several code pages share an encoding: 28598 and 38598 both
// give ISO-8859-8.
struct CodePageEncoding {
    int32_t codePage;
    std::string_view encoding;
};

// glibc iconv encodings of the code pages it knows. Code pages without an
// iconv counterpart (some Mac, ISCII, IA5 and rare EBCDIC pages) are absent.
constexpr CodePageEncoding ICONV_ENCODINGS[] = {
    {37, "IBM037"},          {437, "IBM437"},        {500, "IBM500"},
    {708, "ASMO-708"},       {737, "CP737"},         {775, "IBM775"},
    {850, "IBM850"},         {852, "IBM852"},        {855, "IBM855"},
    {857, "IBM857"},         {858, "IBM858"},        {860, "IBM860"},
    {861, "IBM861"},         {862, "IBM862"},        {863, "IBM863"},
    {864, "IBM864"},         {865, "IBM865"},        {866, "IBM866"},
    {869, "IBM869"},         {870, "IBM870"},        {874, "CP874"},
    {875, "IBM875"},         {932, "CP932"},         {936, "CP936"},
    {949, "CP949"},          {950, "CP950"},         {1026, "IBM1026"},
    {1047, "IBM1047"},       {1140, "IBM1140"},      {1141, "IBM1141"},
    {1142, "IBM1142"},       {1143, "IBM1143"},      {1144, "IBM1144"},
    {1145, "IBM1145"},       {1146, "IBM1146"},      {1147, "IBM1147"},
    {1148, "IBM1148"},       {1149, "IBM1149"},      {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},      {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},        {1253, "CP1253"},       {1254, "CP1254"},
    {1255, "CP1255"},        {1256, "CP1256"},       {1257, "CP1257"},
    {1258, "CP1258"},        {1361, "JOHAB"},        {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"}, {10017, "MAC-UK"},      {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},       {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {20106, "ISO646-DE"},    {20107, "ISO646-SE"},   {20108, "ISO646-NO"},
    {20127, "ASCII"},        {20261, "T.61-8BIT"},   {20269, "ISO_6937"},
    {20273, "IBM273"},       {20277, "IBM277"},      {20278, "IBM278"},
    {20280, "IBM280"},       {20284, "IBM284"},      {20285, "IBM285"},
    {20297, "IBM297"},       {20420, "IBM420"},      {20423, "IBM423"},
    {20424, "IBM424"},       {20866, "KOI8-R"},      {20871, "IBM871"},
    {20880, "IBM880"},       {20905, "IBM905"},      {20932, "EUC-JP"},
    {20936, "GB2312"},       {20949, "EUC-KR"},      {21025, "IBM1025"},
    {21866, "KOI8-U"},       {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},   {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},  {50225, "ISO-2022-KR"}, {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},       {51936, "EUC-CN"},      {51949, "EUC-KR"},
    {54936, "GB18030"},      {65000, "UTF-7"},       {65001, "UTF-8"},
};

// Index into CODE_PAGE_NAMES of the last match.
std::atomic<std::size_t> lastMatch{0};

} // namespace

int32_t CharsetToCodePage(std::string_view name) {
    // Relaxed order is enough: the index is the only data shared, each stored value is a valid
    // index, and the name is compared again before use. A stale value costs a scan, not a wrong
    // answer.
    const std::size_t remembered = lastMatch.load(std::memory_order_relaxed);
    // Only first matches are remembered, so a doubled name still gives the
    // code page of its first entry.
    if (equalsNoCase(CODE_PAGE_NAMES[remembered].name, name)) {
        return CODE_PAGE_NAMES[remembered].codePage;
    }
    // Stops at the lowest matching index. If entries 5 and 40 had the same name, 5 would be
    // returned and remembered, and 40 never, so the shortcut above agrees with a full scan.
    for (std::size_t i = 0; i < CODE_PAGE_NAMES.size(); ++i) {
        if (equalsNoCase(CODE_PAGE_NAMES[i].name, name)) {
            lastMatch.store(i, std::memory_order_relaxed);
            return CODE_PAGE_NAMES[i].codePage;
        }
    }
    // An unknown name leaves the remembered index alone. Passing -1 on to IconvEncodingOfCodePage
    // gives an empty view, as no entry has that number.
    return -1;
}

// The view points at a string literal and stays valid for the whole run. It is empty for a code
// page that is not listed, which ConvertCodePage takes as a reason not to convert.
std::string_view IconvEncodingOfCodePage(int32_t codePage) {
    for (const CodePageEncoding& entry : ICONV_ENCODINGS) {
        if (entry.codePage == codePage) {
            return entry.encoding;
        }
    }
    return {};
}

} // namespace lumetta
