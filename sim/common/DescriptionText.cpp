/*
 * Picks a simulator's description text and breaks it into trimmed lines grouped by camera section,
 * with helpers that turn single values into numbers, flags, lists and sizes. The line reader
 * judges nothing: it keeps malformed lines with their numbers so that a simulator's own parser can
 * report them. The value parsers answer false on text they cannot read.
 */
#include "common/DescriptionText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace simcommon {

bool ReadDescriptionSource(const char* given, const char* variable, const char* builtIn, const char* who,
                           std::string& text) {
    text.clear();
    if (given) {
        text = given;
        return true;
    }
    const char* path = std::getenv(variable);
    // Only an unset variable selects the built-in text; a set one whose file cannot be opened
    // fails instead of falling back.
    if (!path) {
        text = builtIn;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s; no cameras\n", who, path);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

DescriptionLines ReadDescriptionLines(const std::string& text) {
    DescriptionLines lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are dropped, so the number matches the line in
        // the source text.
        ++number;
        size_t hash = raw.find('#');
        // A '#' cuts the line wherever it stands, so a value cannot contain one.
        if (hash != std::string::npos) raw.erase(hash);
        DescriptionLine line;
        line.number = number;
        line.text = Trim(raw);
        if (line.text.empty()) continue;
        if (line.text == "[camera]") {
            lines.sections.emplace_back();
            continue;
        }
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
        size_t eq = line.text.find('=');
        line.pair = eq != std::string::npos;
        if (line.pair) {
            line.key = Trim(line.text.substr(0, eq));
            line.value = Trim(line.text.substr(eq + 1));
        }
        (lines.sections.empty() ? lines.head : lines.sections.back()).push_back(std::move(line));
    }
    return lines;
}

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n";
    size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

bool ParseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    // Anything left over refuses the text, so "12px" fails at the 'p'; out has been overwritten by
    // then.
    return *end == '\0';
}

bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "yes" || s == "1") return out = true, true;
    if (s == "no" || s == "0") return out = false, true;
    return false;
}

bool ParseResolution(const std::string& label, bool (*parseSide)(const std::string&, int&), int maxSide,
                     Resolution& out) {
    // The first x splits, so "0x10X20" is cut after its leading 0 and a width cannot be written in
    // hex.
    size_t x = label.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parseSide(label.substr(0, x), w) || !parseSide(label.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > maxSide || h > maxSide) return false;
    out = {label, w, h};
    return true;
}

} // namespace simcommon
