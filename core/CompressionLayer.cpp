#include "core/CompressionLayer.h"

namespace velmora {

namespace {

bool Begins(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// A gzip member header: its magic, the deflate method, no reserved flag, and room for the fixed
// part of the header.
bool IsGzipHead(std::string_view head) {
    return head.size() >= 10 && Begins(head, "\x1F\x8B\x08") && (static_cast<unsigned char>(head[3]) & 0xE0) == 0;
}

// "BZh", a block size from 1 to 9, then the mark of a block or of the end of an empty stream.
bool IsBzip2Head(std::string_view head) {
    if (head.size() < 10 || !Begins(head, "BZh") || head[3] < '1' || head[3] > '9') {
        return false;
    }
    const std::string_view mark = head.substr(4, 6);
    return mark == "\x31\x41\x59\x26\x53\x59" || mark == "\x17\x72\x45\x38\x50\x90";
}

// The xz magic, then stream flags whose reserved bits are clear.
bool IsXzHead(std::string_view head) {
    return head.size() >= 8 &&
           Begins(head, std::string_view("\xFD"
                                         "7zXZ\x00",
                                         6)) &&
           head[6] == '\0' && (static_cast<unsigned char>(head[7]) & 0xF0) == 0;
}

bool IsZstdHead(std::string_view head) {
    return Begins(head, "\x28\xB5\x2F\xFD");
}

}  // namespace

Compression CompressionOf(std::string_view head) {
    if (IsGzipHead(head)) {
        return Compression::Gzip;
    }
    if (IsBzip2Head(head)) {
        return Compression::Bzip2;
    }
    if (IsXzHead(head)) {
        return Compression::Xz;
    }
    if (IsZstdHead(head)) {
        return Compression::Zstd;
    }
    return Compression::None;
}

}  // namespace velmora
