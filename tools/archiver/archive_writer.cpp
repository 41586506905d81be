/*
 * Turns a list of members into one archive image. BuildArchive builds a directory tree from the
 * member paths, numbers entries and directories breadth first, lays out the member data
 * (compressed where that shrinks it), then writes the name, entry and directory tables and the
 * header, and finally scrambles the bytes with the key. Nodes own their children through
 * unique_ptr and point back to their parent and to the caller's Member. Every name lookup compares
 * an upper-cased search form that leaves double-byte characters untouched, which is also the form
 * stored in the name table. PackDirectory gathers members from a filesystem tree and passes them
 * to BuildArchive.
 */
#include "tools/archiver/archive_writer.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <memory>

#include "tools/archiver/lz_encode.h"

namespace archiver {

namespace {

constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kNotCompressed = 0xFFFFFFFF;
constexpr uint32_t kNoParent = 0xFFFFFFFF;
constexpr uint32_t kDirectoryRecordSize = 16;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 11644473600ull;

// directory starts true so that directories implied by a deeper path stay directories with a null
// member. entryIndex is the position in the entry table, directoryIndex the position in the
// directory table, and firstChildEntry the entry index of the first child.
struct Node {
  std::string name;
  bool directory = true;
  const Member* member = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  uint64_t createTime = 0, accessTime = 0, writeTime = 0;
  uint32_t entryIndex = 0;
  uint32_t directoryIndex = 0;
  uint32_t firstChildEntry = 0;
  Node* parent = nullptr;
};

// Below version 4 no code page is written, so names are always treated as single-byte.
int CharSetOf(int version, uint32_t codePage) {
  if (version < 4) return 0;
  switch (codePage) {
    case 932: return 1;
    case 949: return 2;
    case 950: return 3;
    case 936: return 4;
    default: return 0;
  }
}

// For char sets 2 to 4 any byte of 0x80 or above starts a pair; otherwise the XOR with 0x20 folds
// the lead ranges 0x81–0x9F and 0xE0–0xFC into one test, 0xA1–0xDC.
bool IsLead(uint8_t b, int charSet) {
  if (charSet >= 2 && charSet <= 4) return b >= 0x80;
  uint8_t folded = static_cast<uint8_t>(b ^ 0x20);
  return folded >= 0xA1 && folded <= 0xDC;
}

// Only single-byte a–z are upper-cased, so the second byte of a pair is never changed and the
// output keeps the name's length ("bgm_Menu.mp3" becomes "BGM_MENU.MP3"); a lead byte in the last
// position counts as single.
std::string SearchForm(const std::string& name, int charSet) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(name[i]);
    if (IsLead(b, charSet) && i + 1 < name.size()) {
      out += name[i];
      out += name[++i];
    } else {
      out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    }
  }
  return out;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// The caller keeps units * 4 at least s.size(); with units = (size + 4) / 4 at least one zero
// follows, so a 5-byte string gets 3 zeros.
void PutPadded(std::vector<uint8_t>& out, const std::string& s, size_t units) {
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), units * 4 - s.size(), 0);
}

// Either separator splits, empty elements are dropped ("a//b/" gives a and b), and a separator
// byte inside a double-byte pair does not split.
std::vector<std::string> SplitPath(const std::string& path, int charSet) {
  std::vector<std::string> elements;
  std::string current;
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(path[i]);
    if (IsLead(b, charSet) && i + 1 < path.size()) {
      current += path[i];
      current += path[++i];
    } else if (b == '/' || b == '\\') {
      if (!current.empty()) elements.push_back(current);
      current.clear();
    } else {
      current += path[i];
    }
  }
  if (!current.empty()) elements.push_back(current);
  return elements;
}

// Linear search on the case-folded form, so "Data" and "DATA" find the same child.
Node* FindChild(Node* directory, const std::string& name, int charSet) {
  std::string search = SearchForm(name, charSet);
  for (auto& child : directory->children) {
    if (SearchForm(child->name, charSet) == search) return child.get();
  }
  return nullptr;
}

// Pure ASCII is copied without iconv for any code page. Other text goes to a buffer of twice the
// input plus 4 bytes; a character the code page lacks, or a result that does not fit, makes iconv
// fail and the function returns false.
bool ToCodePage(const std::string& utf8, uint32_t codePage, std::string* out) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    *out = utf8;
    return true;
  }
  std::string target = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(target.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  std::string result(in.size() * 2 + 4, '\0');
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = result.data();
  size_t outLeft = result.size();
  size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  result.resize(result.size() - outLeft);
  *out = result;
  return true;
}

uint64_t ToFileTime(const struct timespec& t) {
  // 100 ns ticks since 1601: Unix time 0 becomes 116444736000000000.
  return (static_cast<uint64_t>(t.tv_sec) + kUnixEpochInFileTime) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

// Case-insensitive suffix match; an empty extension in the list matches every name.
bool StoredAsItIs(const std::string& name, const Options& options) {
  for (const std::string& extension : options.storedExtensions) {
    if (extension.size() > name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < extension.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + i])) ==
             std::tolower(static_cast<unsigned char>(extension[i]));
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool BuildArchive(const std::vector<Member>& members, const Options& options, std::vector<uint8_t>* out,
                  std::string* error) {
  const int version = options.version;
  if (version < 0 || version > 5) {
    *error = "version must be 0 to 5";
    return false;
  }
  const int charSet = CharSetOf(version, options.codePage);
  // The press-size field from version 2 makes each entry 44 bytes instead of 40; from version 4
  // the header gains the 4-byte code page (28 instead of 24).
  const bool pressField = version >= 2;
  const uint32_t entrySize = pressField ? 44 : 40;
  const uint32_t headSize = version >= 4 ? 28 : 24;

  // The tree.
  Node root;
  for (const Member& member : members) {
    std::vector<std::string> elements = SplitPath(member.path, charSet);
    // A path made only of separators has no elements.
    if (elements.empty()) {
      *error = "empty member path";
      return false;
    }
    Node* directory = &root;
    // Every element but the last is a directory, made on first use.
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
      Node* child = FindChild(directory, elements[i], charSet);
      if (child == nullptr) {
        auto made = std::make_unique<Node>();
        made->name = elements[i];
        made->parent = directory;
        child = made.get();
        directory->children.push_back(std::move(made));
      } else if (!child->directory) {
        *error = "a file and a directory share the path " + member.path;
        return false;
      }
      directory = child;
    }
    Node* existing = FindChild(directory, elements.back(), charSet);
    // A repeat is allowed only when a directory member names a directory so far only implied by a
    // deeper path ("a/b.txt", then "a" as a directory, fills in a's times); every other repeat
    // fails, including a directory listed twice or a file over an implied directory.
    if (existing != nullptr && !(member.directory && existing->directory && existing->member == nullptr)) {
      *error = "duplicate path " + member.path;
      return false;
    }
    Node* node = existing;
    if (node == nullptr) {
      auto made = std::make_unique<Node>();
      made->name = elements.back();
      made->parent = directory;
      node = made.get();
      directory->children.push_back(std::move(made));
    }
    node->directory = member.directory;
    node->member = &member;
    node->createTime = member.createTime;
    node->accessTime = member.accessTime;
    node->writeTime = member.writeTime;
  }

  // Entry and directory order: breadth first, each directory's entries
  // consecutive and sorted by name; the root's own entry comes first.
  std::vector<Node*> entries{&root};
  std::vector<Node*> directories{&root};
  // An index loop, because directories grows while it runs. Children are sorted by raw name bytes,
  // not by search form. The root keeps entry 0, directory 0 and an empty name.
  for (size_t d = 0; d < directories.size(); ++d) {
    Node* directory = directories[d];
    std::sort(directory->children.begin(), directory->children.end(),
              [](const auto& a, const auto& b) { return a->name < b->name; });
    // A directory's children get consecutive entry indices starting here.
    directory->firstChildEntry = static_cast<uint32_t>(entries.size());
    for (auto& child : directory->children) {
      child->entryIndex = static_cast<uint32_t>(entries.size());
      entries.push_back(child.get());
      if (child->directory) {
        child->directoryIndex = static_cast<uint32_t>(directories.size());
        directories.push_back(child.get());
      }
    }
  }

  // Member data.
  std::vector<uint8_t> data;
  std::vector<uint32_t> dataAddress(entries.size(), 0);
  std::vector<uint32_t> pressSize(entries.size(), kNotCompressed);
  std::vector<std::pair<size_t, size_t>> storedRange(entries.size(), {0, 0});
  for (size_t i = 0; i < entries.size(); ++i) {
    Node* node = entries[i];
    if (node->directory) continue;
    const std::vector<uint8_t>& bytes = node->member->data;
    // Keeps every data address and size within 32 bits.
    if (bytes.size() >= 0xFFFFFFFFull || headSize + data.size() + bytes.size() >= 0xFFFFFFFFull) {
      *error = "archive larger than 4 GB";
      return false;
    }
    // Addresses count from the start of the data area, just after the header.
    dataAddress[i] = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> packed;
    // Compression needs the press field, the option, a non-empty member and a name not in
    // storedExtensions; the packed form is kept only if strictly smaller, and otherwise pressSize
    // stays kNotCompressed.
    if (pressField && options.compress && !bytes.empty() && !StoredAsItIs(node->name, options)) {
      packed = LzEncode(bytes.data(), bytes.size());
    }
    if (!packed.empty() && packed.size() < bytes.size()) {
      pressSize[i] = static_cast<uint32_t>(packed.size());
      data.insert(data.end(), packed.begin(), packed.end());
      // storedRange records the bytes actually written, for the version 5 scramble.
      storedRange[i] = {dataAddress[i], packed.size()};
    } else {
      data.insert(data.end(), bytes.begin(), bytes.end());
      storedRange[i] = {dataAddress[i], bytes.size()};
    }
  }

  // Tables.
  std::vector<uint8_t> names;
  std::vector<uint32_t> nameAddress(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i]->name;
    std::string search = SearchForm(name, charSet);
    // Room for the name plus at least one zero, in 4-byte units: an 8-byte name takes 3 units.
    size_t units = (name.size() + 4) / 4;
    if (units > 0xFFFF) {
      *error = "name too long: " + name;
      return false;
    }
    uint32_t parity = 0;
    // Byte sum of the search form, of which only the low 16 bits are written.
    for (char c : search) parity += static_cast<uint8_t>(c);
    nameAddress[i] = static_cast<uint32_t>(names.size());
    // Each name record is units, parity, search form and name, so it takes 4 + 8 * units bytes.
    Put16(names, static_cast<uint16_t>(units));
    Put16(names, static_cast<uint16_t>(parity));
    PutPadded(names, search, units);
    PutPadded(names, name, units);
  }
  std::vector<uint8_t> fileTable;
  for (size_t i = 0; i < entries.size(); ++i) {
    Node* node = entries[i];
    Put32(fileTable, nameAddress[i]);
    Put32(fileTable, node->directory ? kAttributeDirectory : kAttributeArchive);
    Put64(fileTable, node->createTime);
    Put64(fileTable, node->accessTime);
    Put64(fileTable, node->writeTime);
    // A directory entry holds the byte offset of its directory record and size 0; a file entry
    // holds its data address and unpacked size.
    Put32(fileTable, node->directory ? node->directoryIndex * kDirectoryRecordSize : dataAddress[i]);
    Put32(fileTable, node->directory ? 0 : static_cast<uint32_t>(node->member->data.size()));
    if (pressField) Put32(fileTable, node->directory ? kNotCompressed : pressSize[i]);
  }
  std::vector<uint8_t> directoryTable;
  for (Node* directory : directories) {
    // Each record holds the byte offset of its own entry, its parent's record offset (kNoParent
    // for the root), its child count and the byte offset of its first child entry.
    Put32(directoryTable, directory->entryIndex * entrySize);
    Put32(directoryTable, directory->parent == nullptr ? kNoParent
                                                       : directory->parent->directoryIndex * kDirectoryRecordSize);
    Put32(directoryTable, static_cast<uint32_t>(directory->children.size()));
    Put32(directoryTable, directory->firstChildEntry * entrySize);
  }
  uint64_t tableSize = names.size() + fileTable.size() + directoryTable.size();
  if (headSize + data.size() + tableSize >= 0xFFFFFFFFull) {
    *error = "archive larger than 4 GB";
    return false;
  }

  // The file.
  std::vector<uint8_t>& file = *out;
  file.clear();
  file.push_back('K');
  file.push_back('P');
  Put16(file, static_cast<uint16_t>(version));
  // After the magic and version come the table size, the data offset (headSize), the table offset,
  // and the offsets of the file and directory tables counted from the start of the tables.
  Put32(file, static_cast<uint32_t>(tableSize));
  Put32(file, headSize);
  Put32(file, static_cast<uint32_t>(headSize + data.size()));
  Put32(file, static_cast<uint32_t>(names.size()));
  Put32(file, static_cast<uint32_t>(names.size() + fileTable.size()));
  if (version >= 4) Put32(file, options.codePage);
  file.insert(file.end(), data.begin(), data.end());
  const size_t tableOffset = file.size();
  file.insert(file.end(), names.begin(), names.end());
  file.insert(file.end(), fileTable.begin(), fileTable.end());
  file.insert(file.end(), directoryTable.begin(), directoryTable.end());

  ArchiveKey key = options.keyKind == KeyKind::kFallback ? FallbackKey() : MakeKey(options.keyString);
  // Below version 5 the whole file is keyed as one stream. In version 5 the header and tables are
  // each keyed from position 0, and each member's stored bytes from its unpacked size, so a
  // 100-byte member starts at key[4].
  if (version < 5) {
    XorWithKey(file.data(), file.size(), 0, key);
  } else {
    XorWithKey(file.data(), headSize, 0, key);
    XorWithKey(file.data() + tableOffset, tableSize, 0, key);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->directory) continue;
      XorWithKey(file.data() + headSize + storedRange[i].first, storedRange[i].second,
                 entries[i]->member->data.size(), key);
    }
  }
  return true;
}

bool PackDirectory(const std::filesystem::path& root, const Options& options, std::vector<uint8_t>* out,
                   std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    *error = "not a directory: " + root.string();
    return false;
  }
  std::vector<Member> members;
  // increment(ec) puts listing errors in ec instead of throwing; the loop then stops and the check
  // after it reports them.
  for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    // Entries that are neither directories nor regular files are left out.
    if (!entry.is_directory() && !entry.is_regular_file()) continue;
    Member member;
    // generic_string gives "/" separators, which SplitPath accepts.
    std::string relative = fs::relative(entry.path(), root).generic_string();
    if (!ToCodePage(relative, options.codePage, &member.path)) {
      *error = "name not representable in code page " + std::to_string(options.codePage) + ": " + relative;
      return false;
    }
    member.directory = entry.is_directory();
    struct stat info {};
    // A failed stat leaves the times 0 without an error; the status-change time goes in as the
    // creation time.
    if (options.keepFileTimes && ::stat(entry.path().c_str(), &info) == 0) {
      member.writeTime = ToFileTime(info.st_mtim);
      member.accessTime = ToFileTime(info.st_atim);
      member.createTime = ToFileTime(info.st_ctim);
    }
    if (!member.directory) {
      // Opening at the end lets tellg give the size; a failed open or short read fails the pack,
      // while an empty file reads as no data.
      std::ifstream in(entry.path(), std::ios::binary | std::ios::ate);
      std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
      if (size >= 0) {
        member.data.resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(member.data.data()), size);
      }
      if (!in) {
        *error = "cannot read " + entry.path().string();
        return false;
      }
    }
    members.push_back(std::move(member));
  }
  if (ec) {
    *error = "cannot list " + root.string() + ": " + ec.message();
    return false;
  }
  return BuildArchive(members, options, out, error);
}

}  // namespace archiver
