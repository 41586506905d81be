// The asset generator's stages: every asset is made in memory as a staged
// file, written into a staging tree, and each asset directory of the tree is
// packed into "<directory>.dat".
//
// Everything is deterministic: the same program gives the same bytes, so
// archives are byte-identical from run to run. Work is spread over threads by
// file; results keep their catalogue order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct StagedFile {
  std::string path;  // "/"-separated, relative to the staging root
  std::vector<uint8_t> bytes;
};

// A job makes one or more files.
using Job = std::function<bool(std::vector<StagedFile>* files, std::string* error)>;

// The asset directories, each packed into an archive of its name.
extern const char* const kAssetDirectories[5];

// Runs the jobs on up to `threads` threads and gives their files in job
// order; false with the first error.
bool RunJobs(const std::vector<Job>& jobs, unsigned threads, std::vector<StagedFile>* files, std::string* error);

// The jobs of each kind of asset.
std::vector<Job> PictureJobs();
std::vector<Job> SoundJobs();
std::vector<Job> MusicJobs();
std::vector<Job> FontJobs();

// Replaces the staging tree with the files.
bool WriteStage(const std::filesystem::path& root, const std::vector<StagedFile>& files, std::string* error);

// Packs every asset directory of the staging tree into out/<directory>.dat
// with LZ compression (the DDS font pages stored as they are) and the key
// string.
bool PackArchives(const std::filesystem::path& stage, const std::filesystem::path& out, const std::string& key,
                  unsigned threads, std::string* error);

}  // namespace assetgen
