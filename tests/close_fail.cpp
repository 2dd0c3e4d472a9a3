// A library for LD_PRELOAD that makes the close of standard output fail
// after it has succeeded, as a close on NFS or past a disk quota reports a
// write that only the server refused: every byte reached the file, yet the
// program must not report success.
// glibc's fclose closes the descriptor by an internal name that no library
// can take over, so fclose itself is taken over: the real one runs, and a
// stream on descriptor 1 then reports EIO.
#include <cerrno>
#include <cstdio>

#include <dlfcn.h>

namespace {

constexpr int STANDARD_OUTPUT = 1;

using FcloseFunction = int (*)(std::FILE*);

}  // namespace

extern "C" int fclose(std::FILE* stream)
{
    static const auto real_fclose = reinterpret_cast<FcloseFunction>(dlsym(RTLD_NEXT, "fclose"));
    if (real_fclose == nullptr) {
        errno = EIO;
        return EOF;
    }
    const int descriptor = fileno(stream);
    const int closed = real_fclose(stream);
    if (closed != 0 || descriptor != STANDARD_OUTPUT)
        return closed;
    errno = EIO;
    return EOF;
}
