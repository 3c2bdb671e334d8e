#include "book/text/text_output_pool.h"

#include "book/text/text_conversion.h"

#include <exception>
#include <optional>
#include <system_error>

namespace lumetta {

TextOutputPool::TextOutputPool(std::size_t threads) : threadCount_(threads == 0 ? 1 : threads) {}

TextOutputPool::~TextOutputPool() {
    drain();
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TextOutputPool::startThreads() {
    for (std::size_t i = 0; i < threadCount_; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break; // fewer threads; none at all is handled by add
        }
    }
}

void TextOutputPool::add(std::string_view pagePath, std::string_view textFolder) {
    if (textFolder.empty()) {
        return;
    }
    std::optional<std::string> bytes = ReadPageForText(pagePath);
    if (!bytes) {
        return;
    }
    if (threads_.empty()) {
        startThreads();
    }
    if (threads_.empty()) {
        // No thread could be started: the page is converted here, in order
        // after the pages before it.
        drain();
        std::optional<PageText> text = RenderPageText(*bytes);
        if (text) {
            WritePageTextFile(pagePath, std::move(*text), textFolder);
        }
        return;
    }
    const std::size_t size = bytes->size();
    queue(Page{0, std::string(pagePath), std::string(textFolder), std::move(*bytes), std::nullopt},
          size);
}

void TextOutputPool::addRendered(std::string_view pagePath, PageText text,
                                 std::string_view textFolder) {
    if (textFolder.empty()) {
        return;
    }
    {
        std::unique_lock guard(lock_);
        if (written_ == added_) {
            // Nothing before it is waiting: no pool thread writes until the
            // next add, so the file is written here, in its place.
            ++added_;
            guard.unlock();
            try {
                WritePageTextFile(pagePath, std::move(text), textFolder);
            } catch (const std::exception&) {
                // as a file that cannot be written: no text file
            }
            // Nothing waits for this count: the pool's threads wait only for
            // pages queued before it, and add and drain run on this thread.
            guard.lock();
            ++written_;
            return;
        }
    }
    if (threads_.empty()) {
        startThreads();
    }
    if (threads_.empty()) {
        drain();
        WritePageTextFile(pagePath, std::move(text), textFolder);
        return;
    }
    const std::size_t size = text.text.size();
    queue(Page{0, std::string(pagePath), std::string(textFolder), std::string(), std::move(text)},
          size);
}

void TextOutputPool::queue(Page page, std::size_t bytes) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] {
        const uint64_t held = added_ - written_;
        return held == 0 || (held < TEXT_POOL_PAGES && heldBytes_ + bytes <= TEXT_POOL_BYTES);
    });
    heldBytes_ += bytes;
    page.order = added_++;
    waiting_.push_back(std::move(page));
    guard.unlock();
    changed_.notify_all();
}

void TextOutputPool::drain() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return written_ == added_; });
}

void TextOutputPool::work() {
    while (true) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return; // ending, and nothing is left
        }
        Page page = std::move(waiting_.front());
        waiting_.pop_front();
        guard.unlock();

        std::optional<PageText> text = std::move(page.text);
        const std::size_t size = text ? text->text.size() : page.bytes.size();
        if (!text) {
            try {
                text = RenderPageText(page.bytes);
            } catch (const std::exception&) {
                text.reset(); // out of memory on one page: it gets no text file
            }
        }
        page.bytes = std::string();

        // The name is chosen and the file written only when every page
        // added before this one has its file.
        guard.lock();
        changed_.wait(guard, [&] { return written_ == page.order; });
        guard.unlock();
        if (text) {
            try {
                WritePageTextFile(page.path, std::move(*text), page.folder);
            } catch (const std::exception&) {
                // as a file that cannot be written: no text file
            }
        }
        guard.lock();
        ++written_;
        heldBytes_ -= size;
        guard.unlock();
        changed_.notify_all();
    }
}

} // namespace lumetta
