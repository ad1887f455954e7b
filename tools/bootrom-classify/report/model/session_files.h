// SessionFiles is the file and attempt bookkeeping of the download session being built:
// it finds a file by its upload path or by the progress tag that its path ends in, opens
// files and attempts, folds the files that ended ok out of detail past kDetailedFiles
// (remembering them by the hashes of their path and tag, so that a later line about one
// brings it back; see the rules in download_report.h), and counts the files whose last
// attempt failed, which is the verdict while the session runs.
//
//   SessionFiles files;                   // of a report; clear() as each session opens
//   session.lastFile = files.attempt(session, path, FileKind::Upload, line, time);
//   files.progress(session, tag, record, line, time);
//   files.beforeEnd(session);             // the session ends: its final list of files
//
// Every call takes the session whose files these are, the same one until clear().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "detail_limits.h"
#include "file_index.h"
#include "hash_set.h"
#include "record_view.h"
#include "session.h"
#include "time_stamp.h"

namespace bootrom_classify {

class SessionFiles {
 public:
  // For a new session: no file known, none failed.
  void clear();
  // An upload or boot-ROM write line: a retry of the file of that path, or a new file.
  // Returns the file's index in session.files.
  int attempt(Session& session, std::string_view path, FileKind kind, std::uint64_t line,
              const TimeStamp* time);
  // An upload-failure line of `path`: fails the current attempt of its file (one that only
  // progress lines announced, for a bare name). Returns the file's index.
  int uploadFailed(Session& session, std::string_view path,
                   const zib::telvik::quon::RecordView& record, std::uint64_t line,
                   const TimeStamp* time);
  // A progress line of `tag`: the latest file whose path ends in it, else a file of its
  // own. Sets session.lastFile.
  void progress(Session& session, std::string_view tag, const zib::telvik::quon::RecordView& record,
                std::uint64_t line, const TimeStamp* time);
  // The session ends: it lists its first files, those not ok and its latest ones, whatever
  // came last before the end.
  void beforeEnd(Session& session);
  // Whether a file's last attempt failed: the verdict until the session ends.
  bool anyFailed() const { return failedFiles > 0; }

 private:
  using Record = zib::telvik::quon::RecordView;
  // The session's files by path and by tag (the indexes read the names from the files);
  // kUnlisted for a file no longer in detail, -1 for none.
  int withPath(const Session& session, std::string_view path) const;
  int withTag(const Session& session, std::string_view tag) const;
  int newFile(Session& session, std::string_view path, FileKind kind, std::uint64_t line,
              const TimeStamp* time);
  // The file that a line about a file no longer in detail is about, back in detail.
  int revive(Session& session, std::string_view path, FileKind kind, std::uint64_t line,
             const TimeStamp* time);
  void flag(Attempt& attempt, std::uint64_t line, const Record& record);
  void indexPath(const Session& session, int file);
  void indexTag(const Session& session, int file);
  void fold(Session& session);

  FileIndex byPath;     // upload path -> file
  FileIndex byTag;      // progress tag -> latest file with that last component
  int failedFiles = 0;  // files whose last attempt failed
  // Files no longer in detail: the hashes of their paths, and of the tags whose latest
  // file is one of them; fold() runs when `files` reaches foldAt.
  HashSet unlistedPaths;
  HashSet unlistedTags;
  std::size_t foldAt = kDetailedFiles + kDetailedFiles;
};

}  // namespace bootrom_classify
