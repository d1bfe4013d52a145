// Portreg: makes sure the services file names the database server's service "gds_db" and adds
// the standard entry (port 3050/tcp) when it has none. It asks nothing, prints nothing and
// always ends with exit code 0; any failure leaves the file as it was.
#include <cstdio>
#include <cstdlib>
#include <string>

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

// The whole file as 8-bit bytes; false on any open or read error.
bool readAll(const char* path, std::string& out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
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

void registerPort(const char* path)
{
    std::string text;
    if (!readAll(path, text) || hasEntry(text))
        return;
    std::string addition;
    // A file without a final line break gets one first, so the entry never joins the last line.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        addition += kLineBreak;
    addition += kEntry;
    addition += kLineBreak;
    std::FILE* f = std::fopen(path, "ab");
    if (!f)
        return;
    std::fwrite(addition.data(), 1, addition.size(), f);
    std::fclose(f);
}

} // namespace

int main()
{
    // PORTREG_SERVICES names another file (tests, systems with the file elsewhere).
    const char* override = std::getenv("PORTREG_SERVICES");
    registerPort(override && *override ? override : kDefaultPath);
    return 0;
}
