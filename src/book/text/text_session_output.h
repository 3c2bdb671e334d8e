// The text output of a crawl session through a TextOutputPool.
//
// A page its worker rewrote and wrote from memory is rendered there and
// then, on the worker's thread, from the bytes it wrote: the session thread
// only names and writes its text file, in page order (or hands that to the
// pool when pages before it still wait). Any other page (one too large to
// hold, or processed by the session thread) is read back from its file and
// rendered by the pool, as before. Either way the text folder ends up as
// converting page after page would leave it.
//
// Threads: attach before the session starts; the pool must outlive the
// session's job (drain it before the session goes).
#pragma once

#include "book/text/text_output_pool.h"
#include "engine/web_session.h"

namespace lumetta {

void AttachTextOutput(TWebSession& session, TextOutputPool& pool);

} // namespace lumetta
