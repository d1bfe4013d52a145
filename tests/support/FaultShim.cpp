// A library put in front of the C library with LD_PRELOAD: it makes one kind of file operation fail
// with a chosen error for paths that contain a chosen text, as a full disk, a failing disk or a
// folder without rights would. Everything else passes through.
//
//   TARVORS_FAULT_SHIM       "operation:ERROR", operation one of create (an open that creates),
//                            write, fsync, fdatasync, link (link, linkat), rename (rename, renameat,
//                            renameat2); ERROR one of EIO, ENOSPC, EACCES, EXDEV, EROFS
//   TARVORS_FAULT_SHIM_PATH  the text a path must contain (default "Eksport")
//   TARVORS_FAULT_SHIM_LOG   a file that gets "operation path" for every failure made
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Fault {
    std::string op;
    int error = 0;
    std::string path = "Eksport";
    std::string log;
};

const Fault& fault()
{
    static const Fault f = [] {
        Fault out;
        const char* setting = std::getenv("TARVORS_FAULT_SHIM");
        if (!setting)
            return out;
        const std::string s(setting);
        const auto colon = s.find(':');
        if (colon == std::string::npos)
            return out;
        const std::string name = s.substr(colon + 1);
        const struct {
            const char* name;
            int value;
        } errors[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EXDEV", EXDEV}, {"EROFS", EROFS}};
        for (const auto& e : errors)
            if (name == e.name)
                out.error = e.value;
        if (out.error == 0)
            return out;
        out.op = s.substr(0, colon);
        if (const char* p = std::getenv("TARVORS_FAULT_SHIM_PATH"))
            out.path = p;
        if (const char* l = std::getenv("TARVORS_FAULT_SHIM_LOG"))
            out.log = l;
        return out;
    }();
    return f;
}

template <class F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string pathOfFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[4096];
    const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Whether `op` on `path` is to fail; when it is, the failure is logged and errno set.
bool failing(const char* op, const std::string& path)
{
    const Fault& f = fault();
    if (f.op != op || path.find(f.path) == std::string::npos)
        return false;
    if (!f.log.empty()) {
        const int fd =
            int(syscall(SYS_openat, AT_FDCWD, f.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (fd >= 0) {
            const std::string line = std::string(op) + ' ' + path + '\n';
            (void)!syscall(SYS_write, fd, line.data(), line.size());
            syscall(SYS_close, fd);
        }
    }
    errno = f.error;
    return true;
}

// A new file, named or unnamed (O_TMPFILE, made in the folder it names).
bool creates(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (creates(flags) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    if (creates(flags) && failing("create", path))
        return -1;
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (creates(flags) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    if (creates(flags) && failing("create", path))
        return -1;
    return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (creates(flags) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    if (creates(flags) && failing("create", path))
        return -1;
    return real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (creates(flags) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    if (creates(flags) && failing("create", path))
        return -1;
    return real<int (*)(int, const char*, int, ...)>("openat64")(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t count)
{
    if (fault().op == "write" && failing("write", pathOfFd(fd)))
        return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, count);
}

int fsync(int fd)
{
    if (fault().op == "fsync" && failing("fsync", pathOfFd(fd)))
        return -1;
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (fault().op == "fdatasync" && failing("fdatasync", pathOfFd(fd)))
        return -1;
    return real<int (*)(int)>("fdatasync")(fd);
}

int link(const char* from, const char* to)
{
    if (failing("link", to))
        return -1;
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (failing("link", to))
        return -1;
    return real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int rename(const char* from, const char* to)
{
    if (failing("rename", to))
        return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (failing("rename", to))
        return -1;
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    if (failing("rename", to))
        return -1;
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to, flags);
}

} // extern "C"
