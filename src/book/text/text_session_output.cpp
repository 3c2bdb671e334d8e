#include "book/text/text_session_output.h"

#include "book/text/text_conversion.h"
#include "book/text/text_folder.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace lumetta {

void AttachTextOutput(TWebSession& session, TextOutputPool& pool) {
    session.setPageTextWriter(
        [&pool](TWebSession& owner, const URL_RECORD& page) {
            const std::string folder = GetTextFolder(owner.jobPath);
            if (!folder.empty()) {
                pool.add(page.localPath, folder);
            }
        },
        [&pool] { pool.drain(); },
        [&pool](TWebSession& owner, const URL_RECORD& page,
                std::string_view bytes) -> std::function<void()> {
            if (!TakesPageText(bytes.size())) {
                return {};
            }
            std::optional<PageText> text;
            try {
                text = RenderPageText(bytes);
            } catch (const std::exception&) {
                return {}; // out of memory on one page: it gets no text file
            }
            if (!text) {
                return {};
            }
            // The text folder is made on the session thread, when the page
            // is taken back, as for a page read back from its file.
            return [&pool, &owner, path = page.localPath, rendered = std::move(*text)]() mutable {
                const std::string folder = GetTextFolder(owner.jobPath);
                if (!folder.empty()) {
                    pool.addRendered(path, std::move(rendered), folder);
                }
            };
        });
}

} // namespace lumetta
