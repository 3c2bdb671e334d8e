// Work on the items of a list on a few threads at once.
#pragma once

#include <cstddef>
#include <functional>

namespace lumetta {

// Calls work(index, thread) once for every index in [0, count), on up to
// `threads` threads at once, the calling one among them (thread 0); each
// thread takes the next index not yet taken. When no further thread can be
// started, fewer do the work. Returns when every call has returned; an
// exception thrown by a call stops the rest from being taken and is thrown
// here, after every thread has ended.
void ForEachIndexOnThreads(std::size_t count, unsigned threads,
                           const std::function<void(std::size_t index, unsigned thread)>& work);

} // namespace lumetta
