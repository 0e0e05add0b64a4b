/*
 * Splits content paths at the last "/" or "\\" and rewrites them as keys. The extension and name
 * helpers look only at the element after the last separator, so a dot in a folder name never
 * counts. ToLowerPath and PackEntryName unify separators and letter case, each in its own
 * direction.
 */
#include "base/ContentPath.h"

#include "base/CaseFold.h"

namespace OstrinEngine {
namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string LastElement(const std::string& path) {
    size_t separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string ExtractFileExtention(const std::string& path) {
    std::string element = LastElement(path);
    // The last dot decides: "Data/Scripts/Pack.tar.lua" gives "lua" here and "Pack.tar" from
    // ExtractFileName. A path ending in a separator has an empty last element, so both give empty
    // text.
    size_t dot = element.rfind('.');
    return dot == std::string::npos ? std::string() : element.substr(dot + 1);
}

std::string ExtractFileName(const std::string& path) {
    std::string element = LastElement(path);
    size_t dot = element.rfind('.');
    return dot == std::string::npos ? element : element.substr(0, dot);
}

std::string ExtractFilePath(const std::string& path) {
    size_t separator = LastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string ToLowerPath(const std::string& path) {
    std::string result = path;
    // The separator test comes first, so a "/" becomes "\\" before case folding.
    for (char& c : result) c = IsPathSeparator(c) ? '\\' : FoldCase(c);
    return result;
}

std::string PackEntryName(const std::string& name) {
    std::string result = name;
    for (char& c : result) c = c == '/' ? '\\' : UpperCase(c);
    return result;
}

}  // namespace OstrinEngine
