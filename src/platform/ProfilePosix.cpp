// A private-profile (INI) implementation that reads and writes files the way the
// Windows profile functions do, as far as this program depends on it.
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/Folders.h"
#include "platform/Profile.h"

namespace platform {
namespace {

// The Windows functions serialise access to profile files inside the process.
std::mutex& ProfileMutex() {
    // Built on first use, so the lock is ready even for a call made during static initialisation.
    static std::mutex m;
    return m;
}

// Text that is all whitespace leaves first equal to last and gives an empty string.
std::string Trim(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// Compares byte by byte after lowering the case; names of different length never match, so a
// prefix is not enough.
bool SameName(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Splits at line feeds and drops one carriage return before each, so files with either line ending
// read the same. A missing file gives no lines and sets exists to false.
std::vector<std::string> ReadLines(const std::string& file, bool* exists) {
    std::vector<std::string> lines;
    std::ifstream in(LocalPath(file), std::ios::binary);
    *exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "[name]" lines; the name between the brackets, trimmed.
bool SectionHeader(const std::string& line, std::string* name) {
    std::string text = Trim(line);
    if (text.empty() || text[0] != '[') return false;
    // Text after the closing bracket is ignored, and without a bracket the name runs to the end of
    // the line. In "[ a ] x" close is 4, so three characters are taken and trimmed to "a".
    std::size_t close = text.find(']');
    *name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Splits at the first equals sign, so a value may contain more of them: "a = b=c" gives key "a"
// and value "b=c". Lines without one are not keys.
bool KeyLine(const std::string& line, std::string* key, std::string* value) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    *key = Trim(line.substr(0, equals));
    *value = Trim(line.substr(equals + 1));
    return true;
}

// Section bounds: [first key line, end) for the named section, or false.
bool FindSection(const std::vector<std::string>& lines, const char* section, std::size_t* begin, std::size_t* end) {
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first section with a matching name wins; later ones of the same name are not
        // searched.
        if (!SectionHeader(lines[i], &name) || !SameName(name, section)) continue;
        // The section ends at the next header of whatever name, or at the end of the file. A
        // header followed directly by another gives begin equal to end, an empty range.
        std::size_t j = i + 1;
        while (j < lines.size() && !SectionHeader(lines[j], &name)) ++j;
        *begin = i + 1;
        *end = j;
        return true;
    }
    return false;
}

// The first matching key wins. The value is overwritten by each key line passed on the way, so it
// means something only when the result is true.
bool FindKey(const std::vector<std::string>& lines, std::size_t begin, std::size_t end, const char* key,
             std::size_t* at, std::string* value) {
    std::string name;
    for (std::size_t i = begin; i < end; ++i) {
        if (KeyLine(lines[i], &name, value) && SameName(name, key)) {
            *at = i;
            return true;
        }
    }
    return false;
}

// Gives false alike for a null name and for a missing file, section or key, so callers have one
// case for their default. It takes no lock itself: the callers hold ProfileMutex.
bool LookUp(const char* section, const char* key, const std::string& file, std::string* value) {
    if (!section || !key) return false;
    bool exists = false;
    std::vector<std::string> lines = ReadLines(file, &exists);
    std::size_t begin = 0, end = 0, at = 0;
    if (!exists || !FindSection(lines, section, &begin, &end)) return false;
    if (!FindKey(lines, begin, end, key, &at, value)) return false;
    // Matching quotes around a value are not part of it.
    if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') && value->back() == value->front())
        *value = value->substr(1, value->size() - 2);
    return true;
}

// Leading whitespace, a sign, an optional 0x/0o/0b prefix, then digits as far as they go.
int ParseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned base = 10;
    // A prefix needs a character after the zero, so a lone "0" stays decimal. "0x1F" skips two
    // characters and gives 1 * 16 + 15 = 31.
    if (i + 1 < text.size() && text[i] == '0') {
        char p = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        if (p == 'x') base = 16;
        else if (p == 'o') base = 8;
        else if (p == 'b') base = 2;
        if (base != 10) i += 2;
    }
    uint32_t result = 0;
    for (; i < text.size(); ++i) {
        int c = std::tolower(static_cast<unsigned char>(text[i]));
        // 99 is above every base, so a character that is no digit ends the loop just as a digit
        // too large for the base does: "12abc" gives 12 and "abc" gives 0.
        unsigned digit = std::isdigit(c) ? unsigned(c - '0') : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10) : 99u;
        if (digit >= base) break;
        // Unsigned arithmetic wraps modulo 2^32 on long numbers, where a signed result would
        // overflow with undefined behaviour.
        result = result * base + digit;
    }
    return static_cast<int>(negative ? 0u - result : result);
}

}  // namespace

int ProfileGetInt(const char* section, const char* key, int defaultValue, const std::string& file) {
    std::lock_guard<std::mutex> hold(ProfileMutex());
    std::string value;
    // The default stands in only for a key that is not found. A key that exists with an empty or
    // non-numeric value gives 0.
    if (!LookUp(section, key, file, &value)) return defaultValue;
    return ParseInteger(value);
}

std::size_t ProfileGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                             std::size_t size, const std::string& file) {
    // The zero check also keeps size - 1 below from wrapping to a huge count.
    if (!buffer || size == 0) return 0;
    std::string value;
    {
        // The lock covers only the file access; the copy below works on a local string.
        std::lock_guard<std::mutex> hold(ProfileMutex());
        // The default is trimmed like a stored value, but quotes around it stay. Null counts as
        // empty.
        if (!LookUp(section, key, file, &value)) value = Trim(defaultValue ? defaultValue : "");
    }
    // One place is kept for the terminator: "hello" into a buffer of size 4 copies 3 characters,
    // "hel".
    std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const std::string& file) {
    if (!section || !key) return false;
    // Held from the read to the end of the rewrite; otherwise two threads could start from the
    // same lines and the later write would drop the earlier change.
    std::lock_guard<std::mutex> hold(ProfileMutex());
    bool exists = false;
    // A missing file simply gives no lines here, so the section is appended below and the file is
    // created on output.
    std::vector<std::string> lines = ReadLines(file, &exists);
    std::string line = std::string(key) + "=" + (value ? value : "");
    std::size_t begin = 0, end = 0, at = 0;
    std::string old;
    if (!FindSection(lines, section, &begin, &end)) {
        // A null value asks for the key to be removed. With no such section there is nothing to
        // remove, which counts as success and leaves the file untouched.
        if (!value) return true;
        // Sets the new section off with a blank line, unless the file is empty or already ends
        // with one.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(line);
    } else if (FindKey(lines, begin, end, key, &at, &old)) {
        // FindKey matched this line, so it has an equals sign. Writing 7 over "Size = 4" gives
        // "Size =7": the text before the sign is kept, the rest replaced.
        if (value)  // the stored spelling of the key stays
            lines[at] = lines[at].substr(0, lines[at].find('=')) + "=" + value;
        else
            lines.erase(lines.begin() + static_cast<long>(at));
    } else if (value) {
        // Steps back over blank lines so that a new key joins the section's other keys and the gap
        // before the next header remains. For "[a]", "x=1", "", "[b]" the end is 3 and the key
        // goes in at 2.
        std::size_t insert = end;
        while (insert > begin && Trim(lines[insert - 1]).empty()) --insert;
        lines.insert(lines.begin() + static_cast<long>(insert), line);
    }
    // Opening empties the file, so the lines must already hold all of its content. Each is written
    // back with CRLF, whatever ending it had before.
    std::ofstream out(LocalPath(file), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& l : lines) out << l << "\r\n";
    return static_cast<bool>(out);
}

}  // namespace platform
