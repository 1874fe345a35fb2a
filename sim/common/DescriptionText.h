// The text format that describes a simulator's cameras: "key = value" lines, '#'
// comments, blank lines, "[camera]" sections; and the values both simulators read.
// What the keys mean is each simulator's own.
#ifndef SIM_COMMON_DESCRIPTIONTEXT_H
#define SIM_COMMON_DESCRIPTIONTEXT_H

#include <cstdio>
#include <string>
#include <vector>

namespace simcommon {

// The description a simulator loads: `given` when not null, else the file that the
// environment variable `variable` names, else `builtIn`. A file that cannot be read
// leaves `text` empty, says so on stderr as "<who>: cannot read <path>; no cameras"
// and answers false.
bool ReadDescriptionSource(const char* given, const char* variable, const char* builtIn, const char* who,
                           std::string& text);

// The described cameras, from the text ReadDescriptionSource picks and read by
// `parse` (a simulator's ParseDescription); a text that `parse` refuses gives none and
// says so on stderr as "<who>: <reason>; no cameras".
template <class Model, class Parse>
bool LoadModels(const char* given, const char* variable, const char* builtIn, const char* who, Parse parse,
                std::vector<Model>& models) {
    std::string text;
    if (!ReadDescriptionSource(given, variable, builtIn, who, text)) return false;
    std::string error;
    if (!parse(text, models, error)) {
        std::fprintf(stderr, "%s: %s; no cameras\n", who, error.c_str());
        return false;
    }
    return true;
}

// A line that says something: its comment cut off, trimmed.
struct DescriptionLine {
    int number = 0; // from 1
    std::string text;
    bool pair = false; // holds '='; key and value are then the trimmed sides of the first one
    std::string key;
    std::string value;
};

// The lines before the first "[camera]" line and those of each section, in the order
// of the text. Every line is kept, however malformed: which ones are is the reader's.
struct DescriptionLines {
    std::vector<DescriptionLine> head;
    std::vector<std::vector<DescriptionLine>> sections;
};
DescriptionLines ReadDescriptionLines(const std::string& text);

std::string Trim(const std::string& s);
// Comma-separated items, trimmed, empty ones left out.
std::vector<std::string> SplitList(const std::string& value);

// Whole-text numbers: an integer is decimal, 0x hex or 0 octal.
bool ParseLong(const std::string& s, long& out);
bool ParseDouble(const std::string& s, double& out);
// "yes" or "1", "no" or "0".
bool ParseBool(const std::string& s, bool& out);

struct Resolution {
    std::string label; // as the library lists it, e.g. "1920X1080"
    int width = 0;
    int height = 0;
};

// "2592X1944" (either case of the x) gives the size when `parseSide` reads both sides
// and they lie in 1..maxSide; the label is kept as written.
bool ParseResolution(const std::string& label, bool (*parseSide)(const std::string&, int&), int maxSide,
                     Resolution& out);

} // namespace simcommon

#endif
