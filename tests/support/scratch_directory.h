// A directory of a test's own in the temporary directory: made (empty) with
// the object, removed with everything in it when the object goes.
//
// Its name carries the id of the process that started the test run: test
// programs of other builds on the machine run the same tests at the same
// time. The child of a death test, which runs the test again from its start,
// comes to the same directory as its parent, so what the child writes there
// (the runtime's log) is where the parent reads it. Names are short: the
// runtime takes paths of at most MAX_PATH characters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as the runtime names it ("Z:\tmp\..."), through the
  // platform's own conversion.
  std::string DosPath() const;

  // Writes a file below the directory (`relative` uses "/"), making the
  // folders on its way; its path.
  std::filesystem::path Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  std::filesystem::path Write(const std::string& relative, std::string_view text) const;

  // The runtime's log, when its log directory is this one.
  std::filesystem::path LogPath() const { return path_ / "Log.txt"; }
  bool HasLog() const;
  std::string ReadLog() const;

 private:
  std::filesystem::path path_;
};
