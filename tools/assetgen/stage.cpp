/*
 * Turns picture specs and sound jobs into staged files, writes them into a staging tree and packs
 * each asset directory of that tree into one archive. Jobs are closures that append files to their
 * own output vector and give a reason when they fail. RunJobs spreads jobs across threads and
 * returns their files in job order. WriteStage must run before PackArchives, which reads the
 * subdirectories of the tree named in kAssetDirectories.
 */
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "tools/archiver/archive_writer.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

// The five staging subdirectories, each packed into <name>.dat; the sound jobs stage their files
// under snd/.
const char* const kAssetDirectories[5] = {"system", "system1", "snd", "bgm", "font"};

// Runs jobs on the calling thread plus threads - 1 helpers (no helpers for 0 or 1). An atomic
// counter hands out the next index, so each job runs once, and each job writes only its own slot
// in made, so the outputs need no lock. After the first failure no new job starts, jobs already
// running finish, and only the first failure's reason reaches error.
bool RunJobs(const std::vector<Job>& jobs, unsigned threads, std::vector<StagedFile>* files, std::string* error) {
  std::vector<std::vector<StagedFile>> made(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  auto work = [&] {
    for (size_t i = next++; i < jobs.size() && !failed; i = next++) {
      std::string reason;
      if (!jobs[i](&made[i], &reason)) {
        std::lock_guard<std::mutex> lock(errorLock);
        // exchange lets exactly one failing job write error, even when several fail at once.
        if (!failed.exchange(true)) *error = reason;
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::max(1u, threads); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  // Joining the slots in order gives the same file order whichever thread ran which job: jobs 0, 1
  // and 2 always yield job 0's files first.
  files->clear();
  for (auto& group : made) {
    for (auto& file : group) files->push_back(std::move(file));
  }
  return !failed;
}

// One job per picture. The spec is copied into the closure because the list from AllPictures is a
// temporary that is gone before the jobs run.
std::vector<Job> PictureJobs() {
  std::vector<Job> jobs;
  for (PictureSpec& spec : AllPictures()) {
    jobs.push_back([spec](std::vector<StagedFile>* files, std::string* error) {
      Canvas canvas(spec.width, spec.height);
      spec.paint(canvas);
      files->push_back({spec.path, canvas.EncodePng(spec.opaque)});
      // An empty PNG counts as a failure, though the empty file is still appended to this job's
      // output.
      if (files->back().bytes.empty()) *error = "cannot encode " + spec.path;
      return !files->back().bytes.empty();
    });
  }
  return jobs;
}

// Wipes the whole root first, so files from earlier runs never linger. Errors from removing and
// creating directories are ignored; a directory that could not be made shows up as a failed write.
// Stops at the first file that cannot be written, and when two files share a path the later one is
// left.
bool WriteStage(const std::filesystem::path& root, const std::vector<StagedFile>& files, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(root, ec);
  for (const StagedFile& file : files) {
    fs::path path = root / file.path;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// Makes one job per asset directory and runs them in parallel through RunJobs. Each job packs its
// staged directory with the given key and without file times, then writes the archive into out.
bool PackArchives(const std::filesystem::path& stage, const std::filesystem::path& out, const std::string& key,
                  unsigned threads, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<Job> jobs;
  for (const char* directory : kAssetDirectories) {
    // The directory pointer, the paths and the key are copied into the closure, because the
    // closure may run on another thread.
    jobs.push_back([=](std::vector<StagedFile>* files, std::string* reason) {
      files->emplace_back();
      StagedFile* file = &files->back();
      archiver::Options options;
      options.keyString = key;
      options.keepFileTimes = false;
      // The font pages are raw pixels that the game reads straight into
      // their place a band at a time: stored, they need no unpacked copy.
      options.storedExtensions = {".dds"};
      file->path = std::string(directory) + ".dat";
      if (!archiver::PackDirectory(stage / directory, options, &file->bytes, reason)) return false;
      // A finished archive replaces the old one in one step, so that a
      // stopped build never leaves half an archive beside the game.
      fs::path target = out / file->path;
      // For example, system.dat is first written as system.dat.part and then renamed over
      // system.dat.
      fs::path temporary = target;
      temporary += ".part";
      {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file->bytes.data()),
                     static_cast<std::streamsize>(file->bytes.size()));
        if (!stream) {
          *reason = "cannot write " + temporary.string();
          return false;
        }
      }
      std::error_code renameError;
      fs::rename(temporary, target, renameError);
      if (renameError) *reason = "cannot replace " + target.string();
      return !renameError;
    });
  }
  std::vector<StagedFile> archives;
  return RunJobs(jobs, threads, &archives, error);
}

}  // namespace assetgen
