/*
 * Measures 64-bit ELF files from their headers. elfImageEnd reads the ELF header and the section
 * header table. It takes the furthest end among the section header table, the program header table
 * and every section that occupies file bytes. elfFileComplete calls it first, then reopens the
 * file and compares the real size with that end. It also checks that each loadable segment lies
 * wholly inside the file. On failure both return false, with the path and a reason written to
 * error when one is given.
 */
#include "ElfImage.h"

#include "TFileSystem.h"

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace ostrel {

bool elfImageEnd(const std::string& path, uint64_t& end, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::unique_ptr<FILE, int (*)(FILE*)> f(openRegularStream(path, "rb"), &std::fclose);
    if (!f) return fail("cannot be opened");
    Elf64_Ehdr eh;
    if (std::fread(&eh, 1, sizeof eh, f.get()) != sizeof eh) return fail("is too short for an ELF header");
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return fail("is not a 64-bit ELF file");
    // The entry size is checked only when sections exist, since an empty table is never read.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) && eh.e_shnum != 0) return fail("has an unexpected section header size");
    uint64_t last = eh.e_shoff + uint64_t(eh.e_shnum) * eh.e_shentsize;
    last = std::max<uint64_t>(last, eh.e_phoff + uint64_t(eh.e_phnum) * eh.e_phentsize);
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (eh.e_shnum != 0 && (std::fseek(f.get(), long(eh.e_shoff), SEEK_SET) != 0 ||
                            std::fread(sections.data(), sizeof(Elf64_Shdr), sections.size(), f.get()) != sections.size()))
        return fail("has a truncated section header table");
    for (const Elf64_Shdr& sh : sections) {
        // SHT_NOBITS sections such as .bss take no bytes in the file, so their offset and size
        // would overstate the end.
        if (sh.sh_type == SHT_NOBITS) continue;
        last = std::max<uint64_t>(last, sh.sh_offset + sh.sh_size);
    }
    end = last;
    return true;
}

bool elfFileComplete(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    uint64_t end = 0;
    if (!elfImageEnd(path, end, error)) return false;
    // The file is opened a second time, and its header read again, for the size and the program
    // headers.
    std::unique_ptr<FILE, int (*)(FILE*)> f(openRegularStream(path, "rb"), &std::fclose);
    struct stat st;
    if (!f || fstat(fileno(f.get()), &st) != 0) return fail("cannot be opened");
    const uint64_t size = uint64_t(st.st_size);
    // Example: headers that reach byte 9000 in an 8192-byte file fail here.
    if (size < end) return fail("is cut short (" + std::to_string(size) + " of " + std::to_string(end) + " bytes)");
    Elf64_Ehdr eh;
    if (std::fread(&eh, 1, sizeof eh, f.get()) != sizeof eh) return fail("is too short for an ELF header");
    if (eh.e_phnum != 0 && eh.e_phentsize != sizeof(Elf64_Phdr)) return fail("has an unexpected program header size");
    std::vector<Elf64_Phdr> segments(eh.e_phnum);
    if (eh.e_phnum != 0 && (std::fseek(f.get(), long(eh.e_phoff), SEEK_SET) != 0 ||
                            std::fread(segments.data(), sizeof(Elf64_Phdr), segments.size(), f.get()) != segments.size()))
        return fail("has a truncated program header table");
    for (const Elf64_Phdr& ph : segments)
        if (ph.p_type == PT_LOAD && (ph.p_offset > size || ph.p_filesz > size - ph.p_offset))
            return fail("is cut short inside a loadable segment");
    return true;
}

} // namespace ostrel
