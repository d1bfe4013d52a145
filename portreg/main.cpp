// Portreg: makes sure the services file names the database server's service "gds_db" and adds
// the standard entry (port 3050/tcp) when it has none. It asks nothing and prints nothing when
// all is well (exit code 0); a file it cannot read or append to is said on stderr (exit code 1)
// and left as it was. "--help" prints the usage and changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef _WIN32
const char* const kDefaultPath = "c:\\windows\\system32\\drivers\\etc\\services";
const char* const kLineBreak = "\r\n";
#else
const char* const kDefaultPath = "/etc/services";
const char* const kLineBreak = "\n";
#endif

const char* const kEntry = "gds_db           3050/tcp ";
const std::size_t kMaxRead = 100; // only the first 100 characters of a line are looked at
// A services file is some kilobytes; anything larger is not one (and is not read into memory).
const off_t kMaxFileSize = off_t(4) * 1024 * 1024;

const char* const kUsage = "Użycie: portreg [--help]\n"
                           "\n"
                           "Dopisuje do pliku usług systemu wpis usługi serwera baz danych Firebird\n"
                           "(gds_db, port 3050/tcp), gdy pliku go nie ma; wpis gds_db z innym portem\n"
                           "zostaje bez zmian. Nie przyjmuje argumentów. Plik usług to /etc/services\n"
                           "albo plik wskazany przez zmienną PORTREG_SERVICES.\n"
                           "\n"
                           "Kody wyjścia: 0 wpis był albo został dopisany, 1 pliku nie da się odczytać\n"
                           "albo uzupełnić (plik zostaje bez zmian, przyczyna na standardowym wyjściu\n"
                           "błędów), 2 błędne argumenty.\n";

// The reason on stderr; exit code 1.
int failed(const char* path, const char* reason)
{
    std::fprintf(stderr, "portreg: %s: %s\n", path, reason);
    return 1;
}

bool hasEntry(const std::string& text)
{
    std::size_t pos = 0;
    const std::size_t n = text.size();
    for (;;) {
        // Control characters and blanks are passed over, line ends and blank lines included.
        while (pos < n && static_cast<unsigned char>(text[pos]) <= 32)
            ++pos;
        if (pos >= n)
            return false;
        const std::size_t start = pos;
        while (pos < n && pos - start < kMaxRead && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
        const std::string line = text.substr(start, pos - start);
        // The rest of the line is skipped, so text past the 100th character never starts a line. A
        // CR alone ends a line too (old Mac files); the blanks skipped next pass over a CR LF.
        while (pos < n && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
        if (line.compare(0, 6, "gds_db") == 0)
            return true;
    }
}

int registerPort(const char* path)
{
    // Non-blocking, so that a named pipe with no writer cannot hold the program; only a regular
    // file of a sensible size is read.
    const int in = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return failed(path, errno == ENOENT ? "nie ma takiego pliku" : std::strerror(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failed(path, "to nie jest zwykły plik");
    }
    if (st.st_size > kMaxFileSize) {
        ::close(in);
        return failed(path, "plik jest za duży jak na plik usług");
    }
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(in);
            return failed(path, std::strerror(err));
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
        if (text.size() > std::size_t(kMaxFileSize)) {
            ::close(in);
            return failed(path, "plik jest za duży jak na plik usług");
        }
    }
    ::close(in);
    if (hasEntry(text))
        return 0;

    std::string addition;
    // A file without a final line break gets one first, so the entry never joins the last line.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        addition += kLineBreak;
    addition += kEntry;
    addition += kLineBreak;

    // Never created, and only the file that was read.
    const int out = ::open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0)
        return failed(path, std::strerror(errno));
    struct stat now {};
    if (::fstat(out, &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
        ::close(out);
        return failed(path, "plik zmienił się w trakcie pracy");
    }
    const off_t before = now.st_size;
    std::size_t done = 0;
    int err = 0;
    while (done < addition.size()) {
        const ssize_t n = ::write(out, addition.data() + done, addition.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += std::size_t(n);
    }
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (err != 0) {
        // All or nothing: a part of the entry is taken back (as far as the system lets us).
        const int undone = ::ftruncate(out, before);
        (void)undone;
        ::close(out);
        return failed(path, std::strerror(err));
    }
    if (::close(out) != 0)
        return failed(path, std::strerror(errno));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        const std::string_view arg(argv[1]);
        if (argc == 2 && (arg == "--help" || arg == "-h")) {
            const bool written = std::fputs(kUsage, stdout) >= 0;
            return std::fclose(stdout) == 0 && written ? 0 : failed("standardowe wyjście", std::strerror(errno));
        }
        std::fprintf(stderr, "portreg: nieznany argument: %s\n\n%s", argv[1], kUsage);
        return 2;
    }
    // PORTREG_SERVICES names another file (tests, systems with the file elsewhere).
    const char* override = std::getenv("PORTREG_SERVICES");
    return registerPort(override && *override ? override : kDefaultPath);
}
