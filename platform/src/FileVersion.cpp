/*
 * Reads a four-part version stamp out of a 64-bit little-endian ELF file. The section-header table
 * and its name table are read and checked against the file size, then the section with the
 * expected name is found. Its first 16 bytes must hold the magic followed by four little-endian
 * 16-bit numbers. readOwnFileVersion first turns an address into the path of the loaded module
 * holding it, through dladdr.
 */
#include "platform/FileVersion.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace krx_platform {
namespace {

constexpr char kSectionName[] = ".krx_file_version";
constexpr unsigned char kMagic[8] = {'K', 'R', 'X', 'V', 'E', 'R', '1', 0};
constexpr std::size_t kFixedInformationSize = 16;  // magic, then four little-endian 16-bit numbers

// Clears fail and end-of-file flags left by an earlier short read so the seek still works; answers
// true only when all `size` bytes arrived.
bool readAt(std::ifstream& in, std::uint64_t offset, void* buffer, std::size_t size) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size;
}

// Low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint16_t littleEndian16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Finds the named section of a 64-bit little-endian ELF file; sets found=false when absent.
FileVersionStatus findSection(std::ifstream& in, std::uint64_t fileSize, Elf64_Shdr& section,
                              bool& found) {
  found = false;
  Elf64_Ehdr header;
  if (!readAt(in, 0, &header, sizeof header)) return FileVersionStatus::ReadFailed;
  // The structs below are read raw, so the file must match their class, byte order and entry size,
  // and the name-table index must lie inside the table.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum) {
    return FileVersionStatus::ReadFailed;
  }
  const std::uint64_t tableEnd =
      header.e_shoff + static_cast<std::uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr);
  // Testing e_shoff alone catches an offset so large that tableEnd wrapped; e_shnum times 64 bytes
  // can't wrap by itself.
  if (header.e_shoff > fileSize || tableEnd > fileSize) return FileVersionStatus::ReadFailed;

  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!readAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
    return FileVersionStatus::ReadFailed;
  }
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // Subtracting instead of adding can't wrap, since the offset is already known to lie within the
  // file.
  if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset) {
    return FileVersionStatus::ReadFailed;
  }
  // One extra zero byte, so strcmp stops inside the buffer even when the table's last name has no
  // terminator.
  std::vector<char> nameTable(names.sh_size + 1, '\0');
  if (!readAt(in, names.sh_offset, nameTable.data(), names.sh_size)) {
    return FileVersionStatus::ReadFailed;
  }
  for (const Elf64_Shdr& s : sections) {
    // The first section whose name offset falls inside the table and whose name matches wins.
    if (s.sh_name < names.sh_size && std::strcmp(&nameTable[s.sh_name], kSectionName) == 0) {
      section = s;
      found = true;
      return FileVersionStatus::Ok;
    }
  }
  return FileVersionStatus::Ok;
}

}  // namespace

FileVersionStatus readFileVersion(const std::string& path, FileVersion& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return FileVersionStatus::ReadFailed;
  const std::streamoff end = in.tellg();
  if (end < 0) return FileVersionStatus::ReadFailed;
  const auto fileSize = static_cast<std::uint64_t>(end);

  Elf64_Shdr section{};
  bool found = false;
  const FileVersionStatus status = findSection(in, fileSize, section, found);
  if (status != FileVersionStatus::Ok) return status;
  if (!found) return FileVersionStatus::NoVersionInformation;

  // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read.
  if (section.sh_type == SHT_NOBITS || section.sh_size < kFixedInformationSize) {
    return FileVersionStatus::NoFixedInformation;
  }
  if (section.sh_offset > fileSize || kFixedInformationSize > fileSize - section.sh_offset) {
    return FileVersionStatus::ReadFailed;
  }
  unsigned char fixed[kFixedInformationSize];
  if (!readAt(in, section.sh_offset, fixed, sizeof fixed)) return FileVersionStatus::ReadFailed;
  if (std::memcmp(fixed, kMagic, sizeof kMagic) != 0) return FileVersionStatus::NoFixedInformation;

  out.major = littleEndian16(fixed + 8);
  out.minor = littleEndian16(fixed + 10);
  out.build = littleEndian16(fixed + 12);
  out.revision = littleEndian16(fixed + 14);
  return FileVersionStatus::Ok;
}

std::string moduleFileOf(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  // The main program may be reported by its bare argv[0] name; its file is always here.
  if (path.empty() || path.find('/') == std::string::npos) path = "/proc/self/exe";
  return path;
}

FileVersionStatus readOwnFileVersion(const void* addressInModule, FileVersion& out) {
  const std::string path = moduleFileOf(addressInModule);
  if (path.empty()) return FileVersionStatus::ReadFailed;
  return readFileVersion(path, out);
}

}  // namespace krx_platform
