// Small containers made in memory for the tests: archives of every kind the search opens, compressed
// files, and the damaged and hostile ones, all written with the same library that reads them.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

struct Member {
    std::string name;
    std::string bytes;
};

// What to make: a writer format (archive_write_set_format_*) and the filters over it.
enum class Kind { Zip, Tar, TarGz, TarBz2, TarXz, TarZst, SevenZip, Cpio, Iso, Gzip, Bzip2, Xz, Zstd };

inline const char* KindName(Kind kind) {
    static const char* const kNames[] = {"zip",  "tar", "tar.gz", "tar.bz2", "tar.xz", "tar.zst", "7z",
                                         "cpio", "iso", "gz",     "bz2",     "xz",     "zst"};
    return kNames[static_cast<int>(kind)];
}

namespace detail {

inline la_ssize_t Append(struct archive*, void* out, const void* bytes, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

inline void Check(struct archive* a, int result) {
    if (result < ARCHIVE_WARN) {
        throw std::runtime_error(archive_error_string(a) != nullptr ? archive_error_string(a) : "archive write");
    }
}

}  // namespace detail

// The bytes of an archive of kind holding members (a compressed file holds the first member's
// bytes only). passphrase, for zip, encrypts every member.
inline std::string MakeContainer(Kind kind, const std::vector<Member>& members, const char* passphrase = nullptr) {
    struct archive* a = archive_write_new();
    switch (kind) {
        case Kind::Zip:
            archive_write_set_format_zip(a);
            break;
        case Kind::SevenZip:
            archive_write_set_format_7zip(a);
            break;
        case Kind::Cpio:
            archive_write_set_format_cpio_newc(a);
            break;
        case Kind::Iso:
            archive_write_set_format_iso9660(a);
            break;
        case Kind::Gzip:
        case Kind::Bzip2:
        case Kind::Xz:
        case Kind::Zstd:
            archive_write_set_format_raw(a);
            break;
        default:
            archive_write_set_format_ustar(a);  // keeps a name's bytes as they are
            break;
    }
    switch (kind) {
        case Kind::TarGz:
        case Kind::Gzip:
            archive_write_add_filter_gzip(a);
            break;
        case Kind::TarBz2:
        case Kind::Bzip2:
            archive_write_add_filter_bzip2(a);
            break;
        case Kind::TarXz:
        case Kind::Xz:
            archive_write_add_filter_xz(a);
            break;
        case Kind::TarZst:
        case Kind::Zstd:
            archive_write_add_filter_zstd(a);
            break;
        default:
            break;
    }
    if (passphrase != nullptr) {
        detail::Check(a, archive_write_set_options(a, "zip:encryption=zipcrypt"));
        detail::Check(a, archive_write_set_passphrase(a, passphrase));
    }
    std::string out;
    archive_write_set_bytes_in_last_block(a, 1);
    detail::Check(a, archive_write_open(a, &out, nullptr, &detail::Append, nullptr));
    const bool raw = kind >= Kind::Gzip;
    for (const Member& member : members) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, member.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
        detail::Check(a, archive_write_header(a, entry));
        if (!member.bytes.empty()) {
            detail::Check(a, static_cast<int>(std::min<la_ssize_t>(
                                 0, archive_write_data(a, member.bytes.data(), member.bytes.size()))));
        }
        archive_entry_free(entry);
        if (raw) {
            break;
        }
    }
    detail::Check(a, archive_write_close(a));
    archive_write_free(a);
    return out;
}

// "http://" links as a member's text.
inline std::string LinkText(const std::string& host) {
    return "see http://" + host + ".example/ here\n";
}

// text as UTF-16 with its byte-order mark, little- or big-endian (ASCII text only).
inline std::string Utf16(const std::string& text, bool littleEndian) {
    std::string out = littleEndian ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
    for (const char c : text) {
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

}  // namespace velmora::testing
