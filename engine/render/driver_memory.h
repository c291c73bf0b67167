#pragma once
// The software GL driver's compiler library is large, and its start-up (static registration
// spread over the whole library) faults in tens of megabytes of code pages that are never run
// again. Once the context is made and the shaders are built, those pages are dropped from this
// process's mapping: the kernel keeps them in its page cache, and any the driver runs later
// (compiling a new shader variant) fault back in from there.

namespace engine {

/// Drops the resident code pages of the mapped libraries whose path contains `nameFragment`.
/// Only executable, never-written mappings are touched, so nothing is lost. Answers the
/// kilobytes that were resident in them. The mappings found are remembered for
/// ReleaseLibraryCodePagesAgain.
long ReleaseLibraryCodePages(const char* nameFragment);
/// Drops the pages the driver has run since (new shader variants compiled in play) from the
/// mappings the last ReleaseLibraryCodePages found, without reading the process's map again.
/// Only while that library is surely still loaded (the GL context that loaded it lives).
void ReleaseLibraryCodePagesAgain();

}  // namespace engine
