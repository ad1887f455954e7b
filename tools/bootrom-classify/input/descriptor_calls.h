// The C library's calls on file descriptors as the platform declares them: open() and its
// O_ flags in <fcntl.h>, read(), close() and lseek() in <io.h> on Windows (as _read and
// the like) and in <unistd.h> elsewhere. For the input sources that read files by
// descriptor.
#pragma once

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
