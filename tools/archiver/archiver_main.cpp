// archiver: packs a directory tree into a resource archive.
//
//   archiver [--version N] [--no-compress] [--code-page N]
//            [--key-file FILE | --key-env VARIABLE | --no-key | --fallback-key]
//            SOURCE_DIRECTORY OUTPUT_FILE
//
// The key string is read from a file (its first line) or from an environment
// variable, never from the command line, so that it shows in no process list
// and no build log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/archiver/archive_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: archiver [--version N] [--no-compress] [--code-page N]\n"
               "                [--key-file FILE | --key-env VARIABLE | --no-key | --fallback-key]\n"
               "                SOURCE_DIRECTORY OUTPUT_FILE\n");
  return 2;
}

// Accepts only a whole decimal number within [low, high]: "12x", an empty string or an
// out-of-range value gives false and leaves *value as it was; strtol's clamped overflow also lands
// outside these ranges.
bool ParseInt(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  archiver::Options options;
  bool haveKey = false;
  std::vector<std::string> positional;
  // Options are read in order, so a repeated option keeps its last value; an option that needs a
  // value but comes last falls through to the '-' test and gives the usage message.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    long value = 0;
    if (arg == "--version" && hasValue) {
      if (!ParseInt(argv[++i], 0, 5, &value)) return Usage();
      options.version = static_cast<int>(value);
    } else if (arg == "--code-page" && hasValue) {
      if (!ParseInt(argv[++i], 0, 65535, &value)) return Usage();
      options.codePage = static_cast<uint32_t>(value);
    } else if (arg == "--no-compress") {
      options.compress = false;
    } else if (arg == "--key-file" && hasValue) {
      std::ifstream in(argv[++i]);
      if (!in || !std::getline(in, options.keyString)) {
        std::fprintf(stderr, "archiver: cannot read the key file\n");
        return 1;
      }
      // Drops the carriage return of a key file saved with CRLF line ends, so both line-end styles
      // give the same key.
      if (!options.keyString.empty() && options.keyString.back() == '\r') options.keyString.pop_back();
      haveKey = true;
    } else if (arg == "--key-env" && hasValue) {
      const char* key = std::getenv(argv[++i]);
      if (key == nullptr) {
        std::fprintf(stderr, "archiver: the key variable is not set\n");
        return 1;
      }
      options.keyString = key;
      haveKey = true;
    } else if (arg == "--no-key") {
      // An empty key string still counts as a chosen key.
      options.keyString.clear();
      haveKey = true;
    } else if (arg == "--fallback-key") {
      options.keyKind = archiver::KeyKind::kFallback;
      haveKey = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  // Exactly two positional arguments and at least one of the four key options are required.
  if (positional.size() != 2 || !haveKey) return Usage();

  std::vector<uint8_t> bytes;
  std::string error;
  if (!archiver::PackDirectory(positional[0], options, &bytes, &error)) {
    std::fprintf(stderr, "archiver: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(positional[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open also fails the write, so this one test covers both opening and
  // writing.
  if (!out) {
    std::fprintf(stderr, "archiver: cannot write %s\n", positional[1].c_str());
    return 1;
  }
  return 0;
}
