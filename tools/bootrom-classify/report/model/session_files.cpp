#include "session_files.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "progress_percent.h"

namespace bootrom_classify {

namespace {

// What withPath and withTag give for a file that is no longer in detail.
constexpr int kUnlistedFile = -2;

std::string_view pathOf(const Session& session, int file) {
  return session.files[static_cast<std::size_t>(file)].path;
}

std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

void newAttempt(FileEntry& file, std::uint64_t line, const TimeStamp* time) {
  Attempt attempt;
  attempt.start.set(line, time);
  attempt.end = attempt.start;
  // At the limit the list stops growing: the new attempt takes the last slot, and `unlisted` grows
  // by one so that tries() still counts the one it replaced.
  if (file.attempts.size() >= kDetailedAttempts) {
    // The first attempts and the last are kept: the last before this one is counted.
    file.attempts.back() = std::move(attempt);
    ++file.unlisted;
    return;
  }
  file.attempts.push_back(std::move(attempt));
}

}  // namespace

void SessionFiles::clear() {
  byPath.clear();
  byTag.clear();
  failedFiles = 0;
  unlistedPaths.clear();
  unlistedTags.clear();
  foldAt = 2 * kDetailedFiles;
}

void SessionFiles::beforeEnd(Session& session) {
  // With no more files than this, each one is among the first or the latest, and fold would find
  // nothing to remove.
  if (session.files.size() > kDetailedFiles + kRecentFiles) fold(session);
}

void SessionFiles::flag(Attempt& attempt, std::uint64_t line, const Record& record) {
  // Taken before the flags change, so that the count moves by the difference: +1 when the attempt
  // becomes failed, -1 when a failed one turns ok, and 0 when a second failure line repeats the
  // first.
  const bool wasFailed = attempt.outcome() == Outcome::Failed;
  attempt.flaggedLine = line;
  attempt.succeeded = record.succeeded;
  attempt.failed = record.failed;
  failedFiles += (attempt.outcome() == Outcome::Failed) - wasFailed;
}

int SessionFiles::attempt(Session& session, std::string_view path, FileKind kind,
                          std::uint64_t line, const TimeStamp* time) {
  const int found = withPath(session, path);
  if (found == kUnlistedFile) return revive(session, path, kind, line, time);
  if (found < 0) return newFile(session, path, kind, line, time);
  FileEntry& file = session.files[static_cast<std::size_t>(found)];
  if (file.outcome() == Outcome::Failed) --failedFiles;  // the retry decides now
  newAttempt(file, line, time);
  // Makes this file the latest of its tag again. After uploads of "a/x" and "b/x", a retry of
  // "a/x" takes the progress lines tagged "x" back from "b/x".
  indexTag(session, found);
  return found;
}

int SessionFiles::uploadFailed(Session& session, std::string_view path, const Record& record,
                               std::uint64_t line, const TimeStamp* time) {
  int found = withPath(session, path);
  // A bare name may be a file that only progress lines announced.
  if (found == -1 && !hasDirectory(path)) found = withTag(session, path);
  const int index = found >= 0               ? found
                    : found == kUnlistedFile ? revive(session, path, FileKind::Upload, line, time)
                                             : newFile(session, path, FileKind::Upload, line, time);
  Attempt& attempt = session.files[static_cast<std::size_t>(index)].attempts.back();
  attempt.end.set(line, time);
  flag(attempt, line, record);
  return index;
}

void SessionFiles::progress(Session& session, std::string_view tag, const Record& record,
                            std::uint64_t line, const TimeStamp* time) {
  const FileKind kind = tag == kBootromTag ? FileKind::Bootrom : FileKind::Unannounced;
  const int found = withTag(session, tag);
  if (found == kUnlistedFile) {
    // A file no longer in detail ended ok; only a failure changes that.
    if (record.succeeded || !record.failed) {
      // The file has no index any more, so the live view is told that the last record concerned
      // none.
      session.lastFile = -1;
      return;
    }
  }
  const int index = found >= 0               ? found
                    : found == kUnlistedFile ? revive(session, tag, kind, line, time)
                                             : newFile(session, tag, kind, line, time);
  Attempt& attempt = session.files[static_cast<std::size_t>(index)].attempts.back();
  const std::string_view text = record.submatch(1);
  attempt.lastText.assign(text.data(), text.size());
  attempt.end.set(line, time);
  attempt.lastTextLine = line;
  // A line without a percentage leaves the last one seen in place.
  if (const int percent = percentIn(text); percent >= 0) attempt.percent = percent;
  // A line with neither flag must not reach flag(), which would overwrite an earlier result with
  // two false flags.
  if (record.succeeded || record.failed) flag(attempt, line, record);
  session.lastFile = index;
}

int SessionFiles::newFile(Session& session, std::string_view path, FileKind kind,
                          std::uint64_t line, const TimeStamp* time) {
  // Folding comes before the new index is computed, because it shortens the list.
  if (session.files.size() >= foldAt) fold(session);
  std::vector<FileEntry>& files = session.files;
  const int index = static_cast<int>(files.size());
  // Made whole before it joins the session: memory that runs out leaves no half a file.
  FileEntry file;
  file.path.assign(path.data(), path.size());
  file.kind = kind;
  newAttempt(file, line, time);
  files.push_back(std::move(file));
  // A file known only by its tag is never the target of an upload line's path.
  if (kind != FileKind::Unannounced) indexPath(session, index);
  indexTag(session, index);
  return index;
}

int SessionFiles::withPath(const Session& session, std::string_view path) const {
  // The index is asked before the hashes: the hash of a revived file stays in the set, and its
  // entry in detail has to win.
  const int found = byPath.find(path, [&session](int file) { return pathOf(session, file); });
  if (found < 0 && unlistedPaths.contains(hashOf(path))) return kUnlistedFile;
  return found;
}

int SessionFiles::withTag(const Session& session, std::string_view tag) const {
  const int found =
      byTag.find(tag, [&session](int file) { return fileNameOf(pathOf(session, file)); });
  if (found < 0 && unlistedTags.contains(hashOf(tag))) return kUnlistedFile;
  return found;
}

int SessionFiles::revive(Session& session, std::string_view path, FileKind kind, std::uint64_t line,
                         const TimeStamp* time) {
  // The file comes back as a new entry at the end of the list, with one fresh attempt; the entry
  // that was folded away is not restored.
  const int index = newFile(session, path, kind, line, time);
  // The check keeps the unsigned count from wrapping below zero.
  if (session.unlistedFiles > 0) --session.unlistedFiles;
  return index;
}

void SessionFiles::indexPath(const Session& session, int file) {
  // The index gets a way to read names from the session, so entries of session.files must not be
  // moved without rebuilding it.
  byPath.set(pathOf(session, file), file, [&session](int f) { return pathOf(session, f); });
}

void SessionFiles::indexTag(const Session& session, int file) {
  byTag.set(fileNameOf(pathOf(session, file)), file,
            [&session](int f) { return fileNameOf(pathOf(session, f)); });
}

void SessionFiles::fold(Session& session) {
  std::vector<FileEntry>& files = session.files;
  const std::size_t count = files.size();
  // Everything that may allocate comes first: memory that runs out changes nothing.
  std::vector<int> to(count, -1);  // each file's new index; -1: no longer in detail
  std::vector<int> from;           // the old index of each file kept
  from.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool outOfDetail = i >= kDetailedFiles && i + kRecentFiles < count &&
                             files[i].outcome() == Outcome::Ok &&
                             static_cast<int>(i) != session.lastFile;
    if (outOfDetail) continue;
    to[i] = static_cast<int>(from.size());
    from.push_back(static_cast<int>(i));
  }
  const std::size_t folded = count - from.size();
  foldAt = from.size() + std::max(kDetailedFiles, from.size());
  if (folded == 0) return;
  const auto oldPath = [&session](int file) { return pathOf(session, file); };
  const auto oldTag = [&session](int file) { return fileNameOf(pathOf(session, file)); };
  const auto newPath = [&](int file) { return oldPath(from[static_cast<std::size_t>(file)]); };
  const auto newTag = [&](int file) { return oldTag(from[static_cast<std::size_t>(file)]); };
  // A file is in an index when it is the latest of its path or tag.
  const auto latestOfPath = [&](std::size_t i) {
    return files[i].kind != FileKind::Unannounced &&
           byPath.find(files[i].path, oldPath) == static_cast<int>(i);
  };
  const auto latestOfTag = [&](std::size_t i) {
    return byTag.find(fileNameOf(files[i].path), oldTag) == static_cast<int>(i);
  };
  FileIndex keptByPath, keptByTag;
  for (std::size_t j = 0; j < from.size(); ++j) {
    const std::size_t i = static_cast<std::size_t>(from[j]);
    if (latestOfPath(i)) keptByPath.set(files[i].path, static_cast<int>(j), newPath);
    if (latestOfTag(i)) keptByTag.set(fileNameOf(files[i].path), static_cast<int>(j), newTag);
  }
  unlistedPaths.reserve(folded);
  unlistedTags.reserve(folded);
  // From here on nothing allocates.
  for (std::size_t i = 0; i < count; ++i) {
    if (to[i] >= 0) continue;
    if (latestOfPath(i)) unlistedPaths.insert(hashOf(files[i].path));
    if (latestOfTag(i)) unlistedTags.insert(hashOf(fileNameOf(files[i].path)));
    ++session.unlistedFiles;
    session.unlistedAttempts += files[i].tries();
  }
  for (std::size_t j = 0; j < from.size(); ++j) {
    const std::size_t i = static_cast<std::size_t>(from[j]);
    if (i != j) files[j] = std::move(files[i]);
  }
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(from.size()), files.end());
  if (session.lastFile >= 0) session.lastFile = to[static_cast<std::size_t>(session.lastFile)];
  std::swap(byPath, keptByPath);
  std::swap(byTag, keptByTag);
}

}  // namespace bootrom_classify
