/*
 * Maps DOS-style paths onto the Linux file system as the single drive Z. A path is first parsed
 * into elements from the root, with relative paths resolved against the working directory and "."
 * and ".." applied. The elements are then looked up exactly and, failing that, one by one with
 * case-blind matching over folded UTF-8 code points. Case matches are kept in a bounded cache that
 * is checked against the file system before each use. The same folding drives name equality and
 * the '?'/'*' matching of find patterns, and ANSI input is decoded to UTF-8 first, failing on any
 * lossy byte.
 */
#include "platform/kernel/path_namespace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/kernel/codepage.h"
#include "platform/kernel/errors.h"

namespace {

constexpr size_t kMaxPathBytes = 4096;

// --- Case folding -----------------------------------------------------------

char32_t Fold(char32_t c) {
  // In ASCII only A to Z move, each by 0x20.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  // Capitals in this range sit 0x20 below their small letters; 0xD7 lies inside the range but is
  // excluded.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // Here capital and small letters alternate, so a capital folds to the next code point, and which
  // parity is the capital changes part way: 0x100 gives 0x101, but 0x139 gives 0x13A. Values
  // outside both pair ranges stay as they are, and 0x178 folds to 0xFF outside the block.
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x178) return 0xFF;
    bool evenPairs = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenPairs && c % 2 == 0) return c + 1;
    if (oddPairs && c % 2 == 1) return c + 1;
    return c;
  }
  // These capitals move by 0x20, skipping 0x3A2, except 0x400 to 0x40F, which move by 0x50.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// Decodes UTF-8 into folded code points; a byte that is no valid UTF-8 keeps
// its own value (offset so it cannot equal a real character).
std::u32string FoldedCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // extra is the number of continuation bytes the lead byte announces; 0xC0, 0xC1, 0xF5 and
    // above, and stray continuation bytes give -1.
    int extra = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // The whole sequence must fit in the string before any continuation byte is read.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // 0x110000 plus the byte lies above every code point; decoding resumes at the next byte,
      // which is tried again as a lead, so equal invalid bytes still compare equal.
      out.push_back(0x110000 + b);
      ++i;
      continue;
    }
    out.push_back(Fold(cp));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// '?' matches any one character and '*' any run; both sides arrive already folded, so comparisons
// ignore case.
bool WildcardMatch(const char32_t* p, const char32_t* pEnd, const char32_t* n, const char32_t* nEnd) {
  // Iterative matching with one backtrack point for the last "*".
  const char32_t* star = nullptr;
  const char32_t* resume = nullptr;
  while (n < nEnd) {
    if (p < pEnd && (*p == U'?' || *p == *n)) {
      ++p, ++n;
    } else if (p < pEnd && *p == U'*') {
      // Records the star and the name position where it began by matching nothing.
      star = p++;
      resume = n;
    } else if (star != nullptr) {
      // On a mismatch the star takes one more name character and the rest of the pattern is
      // retried; e.g. "*b" against "abab" retries from the second "b" and succeeds at the fourth.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pEnd && *p == U'*') ++p;
  return p == pEnd;
}

// --- Parsing ---------------------------------------------------------------

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasForbiddenCharacter(std::string_view element, bool wildcardsAllowed) {
  for (unsigned char c : element) {
    // Control bytes and <>"|: are refused in any element; a drive's colon has already been removed
    // by then.
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return true;
    if (!wildcardsAllowed && (c == '?' || c == '*')) return true;
  }
  return false;
}

struct ParsedPath {
  DWORD error = 0;
  std::vector<std::string> elements;  // from the root, after "." and ".."
};

void SplitInto(std::string_view text, std::vector<std::string>& out, char separatorA, char separatorB) {
  size_t start = 0;
  // Running to i == size flushes the last piece; empty pieces from doubled or trailing separators
  // are dropped, e.g. "a//b/" gives "a" and "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separatorA || text[i] == separatorB) {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

// Turns a UTF-8 DOS path into the element list from the root; the last
// element may hold wildcards when asked.
ParsedPath Parse(std::string_view path, bool lastMayHoldWildcards) {
  ParsedPath result;
  if (path.empty()) {
    result.error = ERROR_PATH_NOT_FOUND;
    return result;
  }
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?' && IsSeparator(path[3])) {
    path.remove_prefix(4);  // the "\\?\" prefix of long paths
  }
  std::vector<std::string> raw;
  // Only drive Z is known, and any other letter is path-not-found; "Z:\x" is absolute from the
  // Linux root.
  if (path.size() >= 2 && path[1] == ':') {
    char drive = path[0];
    if (drive != 'Z' && drive != 'z') {
      result.error = ERROR_PATH_NOT_FOUND;
      return result;
    }
    path.remove_prefix(2);
    if (path.empty() || !IsSeparator(path[0])) {
      // "Z:name" is relative to the current directory of drive Z, the only one.
      char cwd[kMaxPathBytes];
      // If getcwd fails here raw stays empty, so the rest is taken from the root.
      if (getcwd(cwd, sizeof(cwd)) != nullptr) SplitInto(cwd, raw, '/', '/');
    }
  } else if (IsSeparator(path[0])) {
    // One leading separator means the Linux root; a second one marks a network path.
    if (path.size() >= 2 && IsSeparator(path[1])) {
      result.error = ERROR_PATH_NOT_FOUND;  // network paths
      return result;
    }
  } else {
    char cwd[kMaxPathBytes];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) {
      result.error = ERROR_PATH_NOT_FOUND;
      return result;
    }
    SplitInto(cwd, raw, '/', '/');
  }
  // Elements before fromCurrent come from getcwd and are kept as they are, without trimming or
  // character checks.
  size_t fromCurrent = raw.size();
  SplitInto(path, raw, '\\', '/');
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string element = raw[i];
    if (i >= fromCurrent && element != "." && element != "..") {
      while (!element.empty() && (element.back() == '.' || element.back() == ' ')) element.pop_back();
      bool last = i + 1 == raw.size();
      if (HasForbiddenCharacter(element, last && lastMayHoldWildcards)) {
        result.error = ERROR_INVALID_NAME;
        return result;
      }
      if (element.empty()) continue;
    }
    if (element == ".") continue;
    if (element == "..") {
      // ".." at the root stays at the root.
      if (!result.elements.empty()) result.elements.pop_back();
      continue;
    }
    result.elements.push_back(std::move(element));
  }
  return result;
}

// --- Lookup ----------------------------------------------------------------

bool Exists(const std::string& linuxPath, bool* isDirectory = nullptr) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as a directory.
  if (stat(linuxPath.c_str(), &st) != 0) return false;
  if (isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

std::string Join(const std::string& directory, const std::string& name) {
  // Avoids a doubled slash when joining onto the root.
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// Names found without regard to case, by directory and folded element, so
// that opening many files under one path written in another case (as the
// archive layer's upper-cased paths are) reads each directory once. An entry
// is used only while the name it gives still exists.
class CaseMatchCache {
 public:
  std::string Find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(key);
    return it == names_.end() ? std::string() : it->second;
  }
  void Store(const std::string& key, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // At the limit the whole map is dropped, not single entries, which keeps it to 4096 entries.
    if (names_.size() >= kLimit) names_.clear();
    names_[key] = name;
  }

 private:
  static constexpr size_t kLimit = 4096;
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> names_;
};

CaseMatchCache& CaseMatches() {
  static CaseMatchCache cache;
  return cache;
}

// The entry of the directory that names the element without regard to
// case, or empty when there is none.
std::string FindWithoutCase(const std::string& directory, const std::string& element) {
  // The key is the directory, a NUL, then the raw bytes of the folded code points, so every
  // spelling of one name in one directory shares a key.
  std::u32string wanted = FoldedCodePoints(element);
  std::string key = directory;
  key.push_back('\0');
  for (char32_t c : wanted) key.append(reinterpret_cast<const char*>(&c), sizeof(c));
  std::string cached = CaseMatches().Find(key);
  struct stat st;
  // A cached name is used only while it still exists; lstat lets a dangling link count. Otherwise
  // the directory is read again.
  if (!cached.empty() && lstat(Join(directory, cached).c_str(), &st) == 0) return cached;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (FoldedCodePoints(name) != wanted) continue;
    // Among several entries equal under folding, the bytewise smallest wins, so the choice does
    // not depend on readdir order.
    if (best.empty() || std::strcmp(name, best.c_str()) < 0) best = name;
  }
  closedir(dir);
  // Misses are not cached, so a name that is absent is scanned for again on every call.
  if (!best.empty()) CaseMatches().Store(key, best);
  return best;
}

PLATFORM_PATH Lookup(const std::vector<std::string>& elements) {
  PLATFORM_PATH result;
  std::string exact = "/";
  for (const std::string& e : elements) exact = Join(exact, e);
  // The exact path is checked against the length limit before any lookup.
  if (exact.size() >= kMaxPathBytes) {
    result.error = ERROR_FILENAME_EXCED_RANGE;
    return result;
  }
  // When the path exists as written, no directory is read at all.
  if (Exists(exact)) {
    result.linuxPath = exact;
    return result;
  }
  std::string current = "/";
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string& element = elements[i];
    bool last = i + 1 == elements.size();
    std::string candidate = Join(current, element);
    bool isDirectory = false;
    // Each element is tried as written first, and only then by a case-blind scan of the directory
    // resolved so far.
    if (!Exists(candidate, &isDirectory)) {
      std::string found = FindWithoutCase(current, element);
      if (!found.empty()) {
        candidate = Join(current, found);
        Exists(candidate, &isDirectory);
      } else {
        result.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        // A missing last element still gives a path in the resolved directory; e.g.
        // "Z:\Tmp\new.txt" with /tmp present gives /tmp/new.txt with ERROR_FILE_NOT_FOUND.
        result.linuxPath = last ? candidate : std::string();
        return result;
      }
    }
    // A file in the middle of the path ends the lookup as path-not-found.
    if (!last && !isDirectory) {
      result.error = ERROR_PATH_NOT_FOUND;
      return result;
    }
    current = candidate;
  }
  // With no elements the result is the root "/".
  result.linuxPath = current;
  return result;
}

bool DecodeStrict(std::string_view ansiPath, std::string* utf8) {
  bool lossy = false;
  *utf8 = PlatformAnsiToUtf8(ansiPath, &lossy);
  // Any lossy conversion fails the decode, and callers then report ERROR_INVALID_NAME.
  return !lossy;
}

}  // namespace

PLATFORM_PATH PlatformResolveUtf8Path(std::string_view utf8Path) {
  ParsedPath parsed = Parse(utf8Path, false);
  if (parsed.error != 0) {
    PLATFORM_PATH result;
    result.error = parsed.error;
    return result;
  }
  return Lookup(parsed.elements);
}

PLATFORM_PATH PlatformResolvePath(std::string_view ansiPath) {
  std::string utf8;
  if (!DecodeStrict(ansiPath, &utf8)) {
    PLATFORM_PATH result;
    result.error = ERROR_INVALID_NAME;
    return result;
  }
  return PlatformResolveUtf8Path(utf8);
}

PLATFORM_PATTERN PlatformResolvePattern(std::string_view ansiPattern) {
  PLATFORM_PATTERN result;
  std::string utf8;
  if (!DecodeStrict(ansiPattern, &utf8)) {
    result.error = ERROR_INVALID_NAME;
    return result;
  }
  // Noted before parsing, since Parse drops the empty piece a trailing separator leaves; with one
  // the whole list names the directory and no pattern is split off.
  bool endsInSeparator = !utf8.empty() && IsSeparator(utf8.back());
  ParsedPath parsed = Parse(utf8, true);
  if (parsed.error != 0) {
    result.error = parsed.error;
    return result;
  }
  if (!endsInSeparator && !parsed.elements.empty()) {
    std::string_view original(utf8);
    size_t cut = original.find_last_of("\\/");
    // The last element is read from the raw text, because Parse has already applied "." and "..";
    // a drive prefix with no separator, as in "Z:..", is stripped.
    std::string last(cut == std::string_view::npos ? original : original.substr(cut + 1));
    if (last.size() >= 2 && last[1] == ':' && cut == std::string_view::npos) last.erase(0, 2);
    // "." and ".." at the end name directories, not patterns.
    if (last != "." && last != "..") {
      // The pattern is the trimmed, checked element from Parse; e.g. "Z:\Data\*.txt" splits into
      // the directory of Z:\Data and the pattern "*.txt".
      result.pattern = parsed.elements.back();
      parsed.elements.pop_back();
    }
  }
  PLATFORM_PATH directory = Lookup(parsed.elements);
  if (directory.error != 0) {
    // Any failure to find the directory, including a file where it should be, is reported as
    // path-not-found.
    result.error = ERROR_PATH_NOT_FOUND;
    return result;
  }
  result.directory = directory.linuxPath;
  return result;
}

std::string PlatformDosPathFromLinux(std::string_view linuxPath) {
  std::string dos = "Z:";
  std::vector<std::string> elements;
  // Linux separators become backslashes under "Z:" and each element is converted to ANSI; the root
  // gives "Z:\".
  SplitInto(linuxPath, elements, '/', '/');
  for (const std::string& e : elements) {
    dos += '\\';
    dos += PlatformUtf8ToAnsi(e);
  }
  if (elements.empty()) dos += '\\';
  return dos;
}

// Equal when the folded code point sequences are equal, so invalid bytes must match exactly.
bool PlatformNamesEqual(std::string_view a, std::string_view b) { return FoldedCodePoints(a) == FoldedCodePoints(b); }

bool PlatformNameMatches(std::string_view pattern, std::string_view name) {
  std::u32string p = FoldedCodePoints(pattern);
  std::u32string n = FoldedCodePoints(name);
  if (WildcardMatch(p.data(), p.data() + p.size(), n.data(), n.data() + n.size())) return true;
  // As on the original platform, "name.*" also finds "name" without an extension.
  if (p.size() >= 2 && p[p.size() - 2] == U'.' && p.back() == U'*') {
    // Retries without the final ".*", so "readme.*" also matches "readme".
    return WildcardMatch(p.data(), p.data() + p.size() - 2, n.data(), n.data() + n.size());
  }
  return false;
}
