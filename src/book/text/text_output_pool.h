// TextOutputPool: the text output of a crawl, rendered off the session
// thread.
//
// The session thread hands each processed page in (add) in page order; the
// page's bytes are read there and then, so the pool never reads a page file
// that the link repair may be rewriting later. One or two pool threads
// render the pages (decoding, parsing, the rendered text) in parallel, and
// the text files are named and written strictly in the order the pages were
// added: a file's name depends on the names taken before it (the numbered
// fallbacks "<title>0.txt", ...), so the folder ends up exactly as calling
// ConvertPageToText page after page would leave it.
//
// Bounds: at most TEXT_POOL_PAGES pages, and no more than TEXT_POOL_BYTES of
// page bytes (a larger single page is still taken alone), wait between add
// and their text file; add blocks while the pool is full, so a slow disk or
// a large page holds up the session thread instead of growing the process.
//
// Threads: add and drain are called by one thread at a time (the session
// thread, or the thread that has paused or stopped it). The pool's threads
// start with the first page, inheriting the signal mask of the thread that
// adds it. drain waits until every page added has its text file (or none);
// the destructor drains, then ends the threads. A text file is always
// written whole or removed (ConvertPageToText), so after drain returns no
// half-written file is left behind.
#pragma once

#include "book/text/text_conversion.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumetta {

inline constexpr std::size_t TEXT_POOL_THREADS = 2;
inline constexpr std::size_t TEXT_POOL_PAGES = 16;
inline constexpr std::size_t TEXT_POOL_BYTES = 16u * 1024u * 1024u;

class TextOutputPool {
public:
    explicit TextOutputPool(std::size_t threads = TEXT_POOL_THREADS);
    ~TextOutputPool();
    TextOutputPool(const TextOutputPool&) = delete;
    TextOutputPool& operator=(const TextOutputPool&) = delete;

    // Reads the page at `pagePath` now and queues its text for `textFolder`
    // (as ConvertPageToText takes them). A page not worth converting (see
    // ReadPageForText) is dropped here. Waits while the pool is full.
    void add(std::string_view pagePath, std::string_view textFolder);
    // Queues the text file of a page rendered already (RenderPageText),
    // after the pages added before it. With nothing queued before it, the
    // file is named and written here and now: no pool thread is woken for
    // it. Waits while the pool is full.
    void addRendered(std::string_view pagePath, PageText text, std::string_view textFolder);
    // Waits until the text of every page added has been written or skipped.
    void drain();

private:
    struct Page {
        uint64_t order = 0;
        std::string path;
        std::string folder;
        std::string bytes;            // to be rendered, or
        std::optional<PageText> text; // rendered already
    };

    // Waits until a page of `bytes` fits, then queues `page`.
    void queue(Page page, std::size_t bytes);

    void work();
    void startThreads();

    const std::size_t threadCount_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Page> waiting_;
    uint64_t added_ = 0;   // pages queued so far
    uint64_t written_ = 0; // pages whose text file is done, in order
    std::size_t heldBytes_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace lumetta
