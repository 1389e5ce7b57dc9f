/*
 * Reads the fixed file version of a PE image without loading it. peFileVersion walks the MZ
 * header, the PE signature and the optional header with its data directories to reach the resource
 * directory. It maps relative addresses to file offsets through the section table. It then
 * descends three resource levels to the first version resource and scans that block for the
 * fixed-info signature. Every read goes through Bytes, which checks offsets against the file size
 * and serves bytes from one cached window, so offsets past the end read as 0 or fail a has()
 * check.
 */
#include "PeVersion.h"

#include "TFileSystem.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrel {

namespace {

// Bounds-checked little-endian reads straight from the file, through a
// small window: every offset comes from the file, and an image of any size
// is looked at without being read whole.
class Bytes {
public:
    // When the file cannot be opened or fstat fails, size_ stays 0, so has() refuses any read of
    // one byte or more and peFileVersion returns false at its first check.
    explicit Bytes(const std::string& path) : fd_(openRegularFile(path, O_RDONLY))
    {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0) size_ = uint64_t(st.st_size);
    }
    ~Bytes()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    // Written as n <= size_ - at after at <= size_, so large offsets taken from the file cannot
    // overflow a sum.
    bool has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
    // Reads are little-endian and give 0 for any range past the end; u32 is built from two u16
    // reads.
    uint32_t u16(uint64_t at) const { return has(at, 2) ? uint8(at) | uint8(at + 1) << 8 : 0; }
    uint32_t u32(uint64_t at) const { return has(at, 4) ? u16(at) | u16(at + 2) << 16 : 0; }
    bool startsWith(uint64_t at, std::string_view text) const
    {
        if (!has(at, text.size())) return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (uint8(at + i) != static_cast<unsigned char>(text[i])) return false;
        return true;
    }

private:
    static constexpr uint64_t kWindow = 4096;
    uint32_t uint8(uint64_t at) const
    {
        // A miss loads the 4096-byte aligned block that holds at, so reading offset 5000 loads
        // bytes 4096 to 8191. The window starts empty, so the first read always loads.
        if (at < windowStart_ || at >= windowStart_ + windowLength_) {
            windowStart_ = at - at % kWindow;
            ssize_t n = pread(fd_, window_, kWindow, off_t(windowStart_));
            windowLength_ = n > 0 ? uint64_t(n) : 0;
            if (at >= windowStart_ + windowLength_) return 0; // the file shrank meanwhile
        }
        return window_[at - windowStart_];
    }
    int fd_;
    uint64_t size_ = 0;
    mutable unsigned char window_[kWindow];
    mutable uint64_t windowStart_ = 0, windowLength_ = 0;
};

// The version block's fixed part sits near its start; a longer block is not
// searched further.
constexpr uint64_t kVersionSearchLimit = 64 * 1024;

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

constexpr uint32_t kVersionType = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

} // namespace

bool peFileVersion(const std::string& path, uint16_t version[4])
{
    Bytes b(path);
    if (!b.has(0, 64) || !b.startsWith(0, "MZ")) return false;
    // The DOS header field at 0x3C gives the offset where the PE header starts.
    const uint64_t pe = b.u32(0x3C);
    if (!b.has(pe, 24) || !b.startsWith(pe, std::string_view("PE\0\0", 4))) return false;
    const uint32_t sectionCount = b.u16(pe + 6);
    const uint32_t optionalSize = b.u16(pe + 20);
    const uint64_t optional = pe + 24;
    const uint32_t magic = b.u16(optional);
    uint64_t directories;
    if (magic == 0x10B) directories = optional + 96;       // 32-bit image
    else if (magic == 0x20B) directories = optional + 112; // 64-bit image
    else return false;
    if (b.u32(directories - 4) <= 2) return false; // no resource directory entry
    const uint32_t resourceRva = b.u32(directories + 2 * 8);
    if (resourceRva == 0) return false;

    std::vector<Section> sections;
    // The section table follows the optional header, whose length comes from the file header
    // rather than being fixed; each entry is 40 bytes.
    const uint64_t table = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        uint64_t s = table + uint64_t(i) * 40;
        if (!b.has(s, 40)) return false;
        sections.push_back({b.u32(s + 12), b.u32(s + 8), b.u32(s + 20), b.u32(s + 16)});
    }
    // Maps an RVA through the first section that covers it, measured by the larger of its virtual
    // and raw sizes. A section at 0x2000 with raw offset 0x600 maps 0x2010 to 0x610. It returns
    // false when no section covers the RVA or the offset lies past the file's end.
    auto offsetOf = [&](uint32_t rva, uint64_t& offset) {
        for (const Section& s : sections) {
            uint32_t size = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
                offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
                return b.has(offset, 1);
            }
        }
        return false;
    };
    uint64_t root;
    if (!offsetOf(resourceRva, root)) return false;

    // Type 16 (version), then its first name and first language.
    auto entry = [&](uint64_t directory, bool byId, uint32_t id, uint32_t& target) {
        if (!b.has(directory, 16)) return false;
        uint32_t named = b.u16(directory + 12), ids = b.u16(directory + 14);
        for (uint32_t i = 0; i < named + ids; ++i) {
            uint64_t e = directory + 16 + uint64_t(i) * 8;
            if (!b.has(e, 8)) return false;
            uint32_t name = b.u32(e);
            if (byId && (name & 0x80000000u || name != id)) continue;
            target = b.u32(e + 4);
            return true;
        }
        return false;
    };
    uint32_t next;
    // In a target the high bit marks a subdirectory, whose offset is counted from the root. The
    // type and name levels must be subdirectories, and the language level must point at a data
    // entry.
    if (!entry(root, true, kVersionType, next) || !(next & 0x80000000u)) return false;
    if (!entry(root + (next & 0x7FFFFFFF), false, 0, next) || !(next & 0x80000000u)) return false;
    if (!entry(root + (next & 0x7FFFFFFF), false, 0, next) || (next & 0x80000000u)) return false;
    const uint64_t dataEntry = root + next;
    if (!b.has(dataEntry, 16)) return false;
    uint64_t info;
    const uint32_t infoSize = b.u32(dataEntry + 4);
    // A data entry begins with the data's RVA and size; the whole block must lie inside the file.
    if (!offsetOf(b.u32(dataEntry), info) || !b.has(info, infoSize)) return false;

    // The fixed part follows the key "VS_VERSION_INFO" on a 32-bit boundary;
    // its signature marks it.
    const uint64_t searched = std::min<uint64_t>(infoSize, kVersionSearchLimit);
    // 52 bytes must remain after a candidate. The version's high and low words sit 8 and 12 bytes
    // after the signature, so 0x00020005 and 0x00010003 give 2.5.1.3.
    for (uint64_t at = info; at + 52 <= info + searched; at += 4) {
        if (b.u32(at) != kFixedInfoSignature) continue;
        uint32_t ms = b.u32(at + 8), ls = b.u32(at + 12);
        version[0] = uint16_t(ms >> 16);
        version[1] = uint16_t(ms & 0xFFFF);
        version[2] = uint16_t(ls >> 16);
        version[3] = uint16_t(ls & 0xFFFF);
        return true;
    }
    return false;
}

} // namespace ostrel
