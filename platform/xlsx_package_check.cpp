#include "platform/xlsx_package_check.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace tovimo {

namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

// The parts every workbook has, besides one worksheet part per sheet.
constexpr const char* kWorkbookParts[] = {
    "[Content_Types].xml", "_rels/.rels",         "docProps/app.xml",
    "docProps/core.xml",   "xl/workbook.xml",     "xl/_rels/workbook.xml.rels",
    "xl/styles.xml",       "xl/theme/theme1.xml",
};

std::uint32_t read16(const std::vector<unsigned char>& data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8);
}
std::uint32_t read32(const std::vector<unsigned char>& data, std::size_t at) {
    return read16(data, at) | read16(data, at + 2) << 16;
}

Status broken(std::string_view what) {
    return Status::failure("工作簿写得不完整（" + std::string(what) + "）");
}

bool read_whole(const std::string& path, std::vector<unsigned char>& data) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Read at once into room for the size the file has, then on in case it grew.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) data.resize(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    data.resize(std::fread(data.data(), 1, data.size(), file));
    unsigned char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        data.insert(data.end(), buffer, buffer + n);
    }
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

// The part's bytes as the entry stores them, inflated.
bool inflate_part(const unsigned char* stored, std::size_t stored_size, unsigned method,
                  std::size_t size, std::string& out) {
    if (method == 0) {
        if (stored_size != size) return false;
        out.assign(reinterpret_cast<const char*>(stored), size);
        return true;
    }
    if (method != Z_DEFLATED) return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(stored);
    stream.avail_in = static_cast<uInt>(stored_size);
    // Straight into `out`, whose room the parts before left it: one byte
    // more than recorded, so a part longer than its entry shows.
    out.resize(size + 1);
    stream.next_out = reinterpret_cast<unsigned char*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == size && stream.avail_in == 0;
    inflateEnd(&stream);
    out.resize(size);
    return whole;
}

// An XML part is whole when it closes the element it opened first.
bool whole_xml(std::string_view xml) {
    if (!xml.starts_with("<?xml")) return false;
    std::size_t at = 0;
    while ((at = xml.find('<', at + 1)) != std::string_view::npos &&
           (xml.substr(at + 1, 1) == "?" || xml.substr(at + 1, 1) == "!")) {
    }
    if (at == std::string_view::npos) return false;
    const std::size_t name_end = xml.find_first_of(" \t\r\n/>", at + 1);
    if (name_end == std::string_view::npos) return false;
    const std::string_view root = xml.substr(at + 1, name_end - at - 1);
    while (!xml.empty() && (xml.back() == '\n' || xml.back() == '\r' || xml.back() == ' ')) {
        xml.remove_suffix(1);
    }
    if (xml.ends_with("</" + std::string(root) + ">")) return true;
    // A root element with nothing inside: "<root .../>" and nothing after it.
    return xml.ends_with("/>") && xml.find('>', at) == xml.size() - 1;
}

}  // namespace

Status check_xlsx_package(const std::string& path, std::size_t worksheets) {
    std::vector<unsigned char> data;
    if (!read_whole(path, data)) return broken("无法读回");
    if (data.size() < 22) return broken("文件是空的");

    // The end-of-directory record, searched from the end past any comment.
    std::size_t end = data.size() - 22;
    const std::size_t lowest = data.size() > 22 + 65535 ? data.size() - 22 - 65535 : 0;
    while (read32(data, end) != kEndOfDirectory) {
        if (end == lowest) return broken("没有文件目录");
        --end;
    }
    const std::size_t entries = read16(data, end + 10);
    const std::size_t directory_size = read32(data, end + 12);
    const std::size_t directory = read32(data, end + 16);
    if (directory + directory_size > end) return broken("文件目录不对");

    std::map<std::string, bool> needed;
    for (const char* part : kWorkbookParts) needed[part] = false;
    for (std::size_t sheet = 1; sheet <= worksheets; ++sheet) {
        needed["xl/worksheets/sheet" + std::to_string(sheet) + ".xml"] = false;
    }

    std::size_t at = directory;
    std::string content;
    for (std::size_t i = 0; i < entries; ++i) {
        if (at + 46 > end || read32(data, at) != kDirectoryEntry) return broken("文件目录不对");
        const unsigned method = read16(data, at + 10);
        const std::uint32_t crc = read32(data, at + 16);
        const std::size_t stored_size = read32(data, at + 20);
        const std::size_t size = read32(data, at + 24);
        const std::size_t name_length = read16(data, at + 28);
        const std::size_t skip = name_length + read16(data, at + 30) + read16(data, at + 32);
        const std::size_t local = read32(data, at + 42);
        if (at + 46 + name_length > end) return broken("文件目录不对");
        const std::string name(reinterpret_cast<const char*>(&data[at + 46]), name_length);
        at += 46 + skip;

        if (local + 30 > directory || read32(data, local) != kLocalHeader) {
            return broken(name + " 不见了");
        }
        const std::size_t start = local + 30 + read16(data, local + 26) + read16(data, local + 28);
        if (start + stored_size > directory) return broken(name + " 被截断");
        if (!inflate_part(&data[start], stored_size, method, size, content)) {
            return broken(name + " 已损坏");
        }
        const auto checksum = crc32(0L, reinterpret_cast<const Bytef*>(content.data()),
                                    static_cast<uInt>(content.size()));
        if (checksum != crc) return broken(name + " 校验和不对");
        if (name.ends_with(".xml") || name.ends_with(".rels")) {
            if (content.empty()) return broken(name + " 是空的");
            if (!whole_xml(content)) return broken(name + " 被截断");
        }
        if (auto it = needed.find(name); it != needed.end()) it->second = true;
    }
    for (const auto& [name, found] : needed) {
        if (!found) return broken(name + " 不见了");
    }
    return Status::success();
}

}  // namespace tovimo
