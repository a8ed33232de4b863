#pragma once
// Handing memory back to the system before it is freed.
namespace qv {

// Tells the system that the whole pages within [begin, end) are no longer needed: on Linux they
// stop counting against the process and read back as zeros; elsewhere nothing happens. The
// bytes must be the caller's own and never read again. Returns where the released pages end
// (`begin` itself when none were whole), where the next call for the same block can start.
char* release_pages(char* begin, char* end);

}  // namespace qv
