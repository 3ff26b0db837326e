/*
 * FullPath puts the current directory before a relative path and rebuilds the whole from a stack
 * of segments, so the path need not exist; JoinPath only concatenates.
 */
#include "fileio/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace velmora {

namespace {

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        // ERANGE means only that the buffer was too small.
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string FullPath(std::string_view path) {
    std::string joined;
    if (path.empty() || path.front() != '/') {
        const std::string cwd = CurrentDirectory();
        if (cwd.empty()) {
            return std::string(path);  // no current directory to resolve against
        }
        joined = cwd + "/";
    }
    joined += path;

    // The segments are views into joined, which must stay unchanged until result is built.
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // A ".." at the root is dropped: "/../a" gives "/a".
            if (!segments.empty()) {
                segments.pop_back();
            }
            continue;
        }
        segments.push_back(segment);
    }
    std::string result;
    for (const std::string_view segment : segments) {
        result += '/';
        result += segment;
    }
    // "/a/.." leaves no segments, which means the root.
    return result.empty() ? "/" : result;
}

std::string JoinPath(std::string folder, std::string_view name) {
    // A leading "/" in name is kept: "a" and "/b" give "a//b".
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + std::string(name);
}

}  // namespace velmora
