#include "download_report.h"

#include "enum_text.h"
#include "report_piece.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace bootrom_classify {

using namespace zib::telvik::quon;

namespace {

constexpr std::string_view kBootromTag = "BOOTROM";

// Records that only a download in progress writes: before any banner they open a session.
bool isDownloadRecord(MessageType type) {
  switch (type) {
    case MessageType_DownloadShell:
    case MessageType_WritingBootrom:
    case MessageType_UploadingFile:
    case MessageType_UploadingFileFailed:
    case MessageType_FileProgress:
      return true;
    default:
      return false;
  }
}

std::optional<EventKind> eventKindOf(MessageType type) {
  static const std::pair<MessageType, EventKind> kinds[] = {
      {MessageType_BootromError, EventKind::ErrorCode},
      {MessageType_Rebooting, EventKind::Reboot},
      {MessageType_RequestRebootViaResetKey, EventKind::ResetKeyRequest},
      {MessageType_RequestRebootViaPowerSwitch, EventKind::PowerSwitchRequest},
      {MessageType_DeepSleepEnter, EventKind::DeepSleepEnter},
      {MessageType_DeepSleepLeave, EventKind::DeepSleepLeave},
  };
  for (const auto& [messageType, kind] : kinds) {
    if (messageType == type) return kind;
  }
  return std::nullopt;
}

std::string_view lastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view pathOf(const Session& session, int file) {
  return session.files[static_cast<std::size_t>(file)].path;
}

// What fileWithPath and fileWithTag give for a file that is no longer in detail.
constexpr int kUnlistedFile = -2;

std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

Verdict verdictOf(const Session& session, bool final) {
  bool incomplete = session.fileCount() == 0;
  for (const FileEntry& file : session.files) {
    const Outcome outcome = file.outcome();
    if (outcome == Outcome::Failed) return Verdict::Failed;
    if (outcome == Outcome::Incomplete) incomplete = true;
  }
  if (!final) return Verdict::InProgress;
  return incomplete ? Verdict::Incomplete : Verdict::Succeeded;
}

Point pointAt(std::uint64_t line, const TimeStamp* time) {
  Point point;
  point.set(line, time);
  return point;
}

}  // namespace

std::size_t unlistedErrorCodes(const std::array<std::size_t, 6>& unlisted) {
  return unlisted[static_cast<std::size_t>(EventKind::ErrorCode)];
}

std::size_t unlistedOtherEvents(const std::array<std::size_t, 6>& unlisted) {
  std::size_t others = 0;
  for (const std::size_t n : unlisted) others += n;
  return others - unlistedErrorCodes(unlisted);
}

bool isBanner(MessageType type) {
  return type == MessageType_DownloadModeOrange || type == MessageType_DownloadMode;
}

void Point::set(std::uint64_t atLine, const TimeStamp* stamp) {
  // The text first: when it cannot be had, the point stays as it was.
  if (stamp) {
    time.assign(stamp->text);
    line = atLine;
    seconds = stamp->seconds;
    daily = stamp->daily;
  } else {
    line = atLine;
    time.clear();
    seconds.reset();
    daily = false;
  }
}

Outcome Attempt::outcome() const {
  if (flaggedLine == 0) return Outcome::Incomplete;
  return succeeded ? Outcome::Ok : Outcome::Failed;
}

std::optional<double> Session::durationSeconds() const {
  if (!timed) return std::nullopt;
  const std::optional<double> seconds = secondsFromStart(end);
  if (!seconds) return std::nullopt;
  return std::max(0.0, *seconds);
}

std::optional<double> Session::secondsFromStart(const Point& point) const {
  if (!start.seconds || !point.seconds) return std::nullopt;
  constexpr double kDay = 86400;
  double seconds = *point.seconds - *start.seconds;
  if (start.daily && point.daily && seconds < -kDay / 2) seconds += kDay;
  return seconds;
}

void VerdictCounts::add(Verdict verdict) {
  ++sessions;
  ++byVerdict[static_cast<std::size_t>(verdict)];
}

VerdictCounts& VerdictCounts::operator+=(const VerdictCounts& other) {
  sessions += other.sessions;
  for (std::size_t i = 0; i < byVerdict.size(); ++i) byVerdict[i] += other.byVerdict[i];
  return *this;
}

namespace {

class RenderingOutlet : public SessionOutlet {
 public:
  explicit RenderingOutlet(std::function<SessionRenderer()> renderers)
      : renderers(std::move(renderers)), own(this->renderers()) {}
  SessionRenderer anywhere() const override { return renderers(); }
  void take(const Session* session, std::string&& made, EndedSession& ended,
            SessionSpill& spill) override {
    ended.text = spill.append(session ? own(*session) : made);
  }

 private:
  std::function<SessionRenderer()> renderers;
  SessionRenderer own;
};

}  // namespace

std::shared_ptr<SessionOutlet> renderingOutlet(std::function<SessionRenderer()> renderers) {
  return std::make_shared<RenderingOutlet>(std::move(renderers));
}

DownloadReport::DownloadReport(std::shared_ptr<SessionOutlet> outlet)
    : outlet(std::move(outlet)), spilled(std::make_unique<SessionSpill>()) {}

DownloadReport::DownloadReport(SessionRenderer render) : render(std::move(render)) {}

VerdictCounts DownloadReport::verdictCounts() const {
  VerdictCounts counts = endedCounts;
  if (building.open) counts.add(allSessions.back().verdict);
  return counts;
}

InputOutcome DownloadReport::inputOutcome(std::size_t input) const {
  InputOutcome outcome = input < inputsEnded.size() ? inputsEnded[input] : InputOutcome();
  if (building.open && allSessions.back().input == input) {
    outcome.sessions.add(allSessions.back().verdict);
    outcome.last = allSessions.back().verdict;
  }
  return outcome;
}

void DownloadReport::beginInput(std::string name) {
  finish();
  inputNames.push_back(std::move(name));
  inputsEnded.emplace_back();
}

void DownloadReport::markIncomplete() { whole = false; }

void DownloadReport::addProblem(ReportProblem problem) {
  if (problem.input && *problem.input < inputsEnded.size()) ++inputsEnded[*problem.input].problems;
  troubles.push_back(std::move(problem));
}

void DownloadReport::ensureInput() {
  if (!inputNames.empty()) return;
  inputNames.emplace_back();
  inputsEnded.emplace_back();
}

void DownloadReport::finish() {
  if (building.open) closeSession(SessionEnd::EndOfInput);
  pendingToStrays();
}

void DownloadReport::pendingToStrays() {
  outsideCount += pending.size() + pendingUnlisted;
  for (Event& event : pending) addStray(std::move(event));
  straysUnlisted[static_cast<std::size_t>(EventKind::ErrorCode)] += pendingUnlisted;
  pending.clear();
  pendingUnlisted = 0;
}

void DownloadReport::addStray(Event&& event) {
  if (strays.size() < kDetailedEvents) {
    strays.push_back(std::move(event));
  } else {
    ++straysUnlisted[static_cast<std::size_t>(event.kind)];
  }
}

void DownloadReport::addEvent(Session& session, Event&& event) {
  if (session.events.size() < kDetailedEvents) {
    session.events.push_back(std::move(event));
  } else {
    ++session.unlistedEvents[static_cast<std::size_t>(event.kind)];
  }
}

void DownloadReport::add(std::uint64_t line, const TimeStamp* time, const ParsedMessage& record) {
  add(line, time, viewOf(record));
}

void DownloadReport::add(std::uint64_t line, const TimeStamp* time, const RecordView& record) {
  ensureInput();
  ++recordCount;
  const MessageType type = record.type;
  const unsigned bannerBit = 1u << static_cast<unsigned>(type);

  if (isBanner(type)) {
    if (continuesBanner(type)) {
      building.bannerTypes |= bannerBit;
    } else {
      openSession(line, time);
      current()->banner = pointAt(line, time);
      building.bannerTypes = bannerBit;
      building.onlyBanners = true;
    }
  } else if (type == MessageType_BootromError) {
    Event event{EventKind::ErrorCode, pointAt(line, time), std::string(record.submatch(0)),
                std::string(record.submatch(1))};
    Session* session = current();
    if (!session) {
      if (pending.size() < kDetailedEvents) {
        pending.push_back(std::move(event));
      } else {
        ++pendingUnlisted;
      }
      return;
    }
    if (!building.errorsTrailing) {
      building.errorsTrailing = true;
      building.trailingErrors = session->events.size();
      building.trailingUnlisted = 0;
      building.beforeTrailing = session->end;
    }
    if (session->events.size() >= kDetailedEvents) ++building.trailingUnlisted;
    addEvent(*session, std::move(event));
  } else {
    if (!building.open) {
      if (!isDownloadRecord(type)) {
        // Not part of any download: kept with the error codes that came before it.
        pendingToStrays();
        ++outsideCount;
        if (const auto kind = eventKindOf(type)) addStray({*kind, pointAt(line, time), {}, {}});
        return;
      }
      openSession(line, time);
    }
    building.errorsTrailing = false;
    building.onlyBanners = false;
  }

  Session& session = *current();
  session.end.set(line, time);
  if (!time || !time->seconds) session.timed = false;
  session.lastType = type;

  switch (type) {
    case MessageType_DownloadShell:
      if (!session.shell) session.shell = pointAt(line, time);
      break;
    case MessageType_WritingBootrom:
      session.lastFile = fileByPath(kBootromTag, FileKind::Bootrom, line, time);
      break;
    case MessageType_UploadingFile:
      session.lastFile = fileByPath(record.submatch(0), FileKind::Upload, line, time);
      break;
    case MessageType_UploadingFileFailed: {
      const std::string_view path = record.submatch(0);
      int found = fileWithPath(path);
      // A bare name may be a file that only progress lines announced.
      if (found == -1 && path.find('/') == std::string_view::npos) found = fileWithTag(path);
      const int index = found >= 0               ? found
                        : found == kUnlistedFile ? revive(path, FileKind::Upload, line, time)
                                                 : newFile(path, FileKind::Upload, line, time);
      Attempt& attempt = session.files[static_cast<std::size_t>(index)].attempts.back();
      attempt.end.set(line, time);
      flag(attempt, line, record);
      session.lastFile = index;
      break;
    }
    case MessageType_FileProgress:
      progress(record.submatch(0), record, line, time);
      break;
    default:
      if (const auto kind = eventKindOf(type); kind && *kind != EventKind::ErrorCode) {
        addEvent(session, {*kind, pointAt(line, time), {}, {}});
      }
      break;
  }
  // Only the final verdict needs every file; while the session runs, a count will do.
  session.verdict = building.failedFiles > 0 ? Verdict::Failed : Verdict::InProgress;
}

void DownloadReport::flag(Attempt& attempt, std::uint64_t line, const RecordView& record) {
  const bool wasFailed = attempt.outcome() == Outcome::Failed;
  attempt.flaggedLine = line;
  attempt.succeeded = record.succeeded;
  attempt.failed = record.failed;
  building.failedFiles += (attempt.outcome() == Outcome::Failed) - wasFailed;
}

bool DownloadReport::continuesBanner(MessageType type) const {
  return building.open && building.onlyBanners &&
         (building.bannerTypes & (1u << static_cast<unsigned>(type))) == 0;
}

void DownloadReport::openSession(std::uint64_t line, const TimeStamp* time) {
  Session next;
  next.input = inputNames.size() - 1;
  next.start = pointAt(line, time);
  next.end = next.start;
  prependErrors(next, errorsBeforeBanner());
  next.number = inputsEnded.back().sessions.sessions + 1;
  allSessions.push_back(std::move(next));
  building.open = true;
  building.byPath.clear();
  building.byTag.clear();
  building.bannerTypes = 0;
  building.onlyBanners = false;
  building.errorsTrailing = false;
  building.failedFiles = 0;
  building.unlistedPaths.clear();
  building.unlistedTags.clear();
  building.foldAt = 2 * kDetailedFiles;
}

DownloadReport::Carried DownloadReport::errorsBeforeBanner() {
  Carried carried;
  if (!building.open) {
    carried.errors.swap(pending);
    carried.unlisted = pendingUnlisted;
    pendingUnlisted = 0;
    return carried;
  }
  Session& previous = allSessions.back();
  if (building.errorsTrailing) {
    const auto from =
        previous.events.begin() + static_cast<std::ptrdiff_t>(building.trailingErrors);
    std::vector<Event>& errors = carried.errors;
    errors.reserve(static_cast<std::size_t>(previous.events.end() - from));
    std::move(from, previous.events.end(), std::back_inserter(errors));
    previous.events.erase(from, previous.events.end());
    carried.unlisted = building.trailingUnlisted;
    previous.unlistedEvents[static_cast<std::size_t>(EventKind::ErrorCode)] -= carried.unlisted;
    previous.end = building.beforeTrailing;
  }
  closeSession(SessionEnd::NextSession);
  return carried;
}

void DownloadReport::prependErrors(Session& session, Carried&& carried) {
  session.unlistedEvents[static_cast<std::size_t>(EventKind::ErrorCode)] += carried.unlisted;
  std::vector<Event>& errors = carried.errors;
  if (errors.empty()) return;
  session.start = errors.front().at;
  for (const Event& event : errors) {
    if (!event.at.seconds) session.timed = false;
  }
  std::move(session.events.begin(), session.events.end(), std::back_inserter(errors));
  session.events = std::move(errors);
}

void DownloadReport::add(ReportPiece&& piece) {
  for (const ReportPiece::Kept& kept : piece.leading) {
    add(kept.line, kept.time ? &*kept.time : nullptr, viewOf(kept.record));
  }
  if (piece.rest) append(std::move(*piece.rest));
}

void DownloadReport::append(DownloadReport&& later) {
  ensureInput();
  // `later` has these error codes already, at the start of its first session.
  const Carried twice = errorsBeforeBanner();
  const std::size_t fedTwice = twice.errors.size() + twice.unlisted;
  const std::size_t input = inputNames.size() - 1;
  InputOutcome& outcome = inputsEnded.back();
  // `later` numbered its sessions from 1: they follow this input's.
  const std::size_t before = outcome.sessions.sessions;
  for (auto& [session, text] : later.made) {
    session.input = input;
    session.number += before;
    if (outlet) {
      outlet->take(nullptr, std::move(text), session, *spilled);
      ended.push_back(session);
    } else {
      made.emplace_back(session, std::move(text));
    }
  }
  const std::size_t kept = later.allSessions.size();
  for (std::size_t i = 0; i < kept; ++i) {
    Session& session = later.allSessions[i];
    session.input = input;
    session.number += before;
    if (session.ended != SessionEnd::Open && (outlet || render)) {
      endSession(session);
    } else {
      allSessions.push_back(std::move(session));
    }
  }
  endedCounts += later.endedCounts;
  if (!later.inputsEnded.empty()) {
    outcome.sessions += later.inputsEnded.front().sessions;
    if (later.inputsEnded.front().last) outcome.last = later.inputsEnded.front().last;
  }
  recordCount += later.recordCount - fedTwice;
  building = std::move(later.building);
}

void DownloadReport::closeSession(SessionEnd how) {
  // The ended session lists its first files, those not ok and its latest ones, whatever
  // came last before the end.
  if (allSessions.back().files.size() > kDetailedFiles + kRecentFiles) foldFiles();
  Session& session = allSessions.back();
  session.ended = how;
  session.verdict = verdictOf(session, true);
  building.open = false;
  endedCounts.add(session.verdict);
  InputOutcome& outcome = inputsEnded[session.input];
  outcome.sessions.add(session.verdict);
  outcome.last = session.verdict;
  if (!outlet && !render) return;
  endSession(session);
  allSessions.pop_back();
}

// An ended session (its place final) to the outlet or the renderer; the caller drops it.
void DownloadReport::endSession(Session& session) {
  EndedSession summary{session.input, session.number, session.verdict, true, {}, {}};
  if (outlet) {
    outlet->take(&session, {}, summary, *spilled);
    ended.push_back(summary);
  } else {
    made.emplace_back(summary, render(session));
  }
}

int DownloadReport::fileByPath(std::string_view path, FileKind kind, std::uint64_t line,
                               const TimeStamp* time) {
  const int found = fileWithPath(path);
  if (found == kUnlistedFile) return revive(path, kind, line, time);
  if (found < 0) return newFile(path, kind, line, time);
  FileEntry& file = current()->files[static_cast<std::size_t>(found)];
  if (file.outcome() == Outcome::Failed) --building.failedFiles;  // the retry decides now
  newAttempt(file, line, time);
  indexTag(found);
  return found;
}

int DownloadReport::newFile(std::string_view path, FileKind kind, std::uint64_t line,
                            const TimeStamp* time) {
  if (current()->files.size() >= building.foldAt) foldFiles();
  std::vector<FileEntry>& files = current()->files;
  const int index = static_cast<int>(files.size());
  // Made whole before it joins the session: memory that runs out leaves no half a file.
  FileEntry file;
  file.path.assign(path.data(), path.size());
  file.kind = kind;
  newAttempt(file, line, time);
  files.push_back(std::move(file));
  // A file known only by its tag is never the target of an upload line's path.
  if (kind != FileKind::Unannounced) indexPath(index);
  indexTag(index);
  return index;
}

int DownloadReport::fileWithPath(std::string_view path) const {
  const Session& session = allSessions.back();
  const int found =
      building.byPath.find(path, [&session](int file) { return pathOf(session, file); });
  if (found < 0 && building.unlistedPaths.contains(hashOf(path))) return kUnlistedFile;
  return found;
}

int DownloadReport::fileWithTag(std::string_view tag) const {
  const Session& session = allSessions.back();
  const int found = building.byTag.find(
      tag, [&session](int file) { return lastComponent(pathOf(session, file)); });
  if (found < 0 && building.unlistedTags.contains(hashOf(tag))) return kUnlistedFile;
  return found;
}

int DownloadReport::revive(std::string_view path, FileKind kind, std::uint64_t line,
                           const TimeStamp* time) {
  const int index = newFile(path, kind, line, time);
  Session& session = *current();
  if (session.unlistedFiles > 0) --session.unlistedFiles;
  return index;
}

void DownloadReport::foldFiles() {
  Session& session = allSessions.back();
  std::vector<FileEntry>& files = session.files;
  const std::size_t count = files.size();
  // Everything that may allocate comes first: memory that runs out changes nothing.
  std::vector<int> to(count, -1);  // each file's new index; -1: no longer in detail
  std::vector<int> from;           // the old index of each file kept
  from.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool fold = i >= kDetailedFiles && i + kRecentFiles < count &&
                      files[i].outcome() == Outcome::Ok && static_cast<int>(i) != session.lastFile;
    if (fold) continue;
    to[i] = static_cast<int>(from.size());
    from.push_back(static_cast<int>(i));
  }
  const std::size_t folded = count - from.size();
  building.foldAt = from.size() + std::max(kDetailedFiles, from.size());
  if (folded == 0) return;
  const auto oldPath = [&session](int file) { return pathOf(session, file); };
  const auto oldTag = [&session](int file) { return lastComponent(pathOf(session, file)); };
  const auto newPath = [&](int file) { return oldPath(from[static_cast<std::size_t>(file)]); };
  const auto newTag = [&](int file) { return oldTag(from[static_cast<std::size_t>(file)]); };
  // A file is in an index when it is the latest of its path or tag.
  const auto latestOfPath = [&](std::size_t i) {
    return files[i].kind != FileKind::Unannounced &&
           building.byPath.find(files[i].path, oldPath) == static_cast<int>(i);
  };
  const auto latestOfTag = [&](std::size_t i) {
    return building.byTag.find(lastComponent(files[i].path), oldTag) == static_cast<int>(i);
  };
  FileIndex byPath, byTag;
  for (std::size_t j = 0; j < from.size(); ++j) {
    const std::size_t i = static_cast<std::size_t>(from[j]);
    if (latestOfPath(i)) byPath.set(files[i].path, static_cast<int>(j), newPath);
    if (latestOfTag(i)) byTag.set(lastComponent(files[i].path), static_cast<int>(j), newTag);
  }
  building.unlistedPaths.reserve(folded);
  building.unlistedTags.reserve(folded);
  // From here on nothing allocates.
  for (std::size_t i = 0; i < count; ++i) {
    if (to[i] >= 0) continue;
    if (latestOfPath(i)) building.unlistedPaths.insert(hashOf(files[i].path));
    if (latestOfTag(i)) building.unlistedTags.insert(hashOf(lastComponent(files[i].path)));
    ++session.unlistedFiles;
    session.unlistedAttempts += files[i].tries();
  }
  for (std::size_t j = 0; j < from.size(); ++j) {
    const std::size_t i = static_cast<std::size_t>(from[j]);
    if (i != j) files[j] = std::move(files[i]);
  }
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(from.size()), files.end());
  if (session.lastFile >= 0) session.lastFile = to[static_cast<std::size_t>(session.lastFile)];
  std::swap(building.byPath, byPath);
  std::swap(building.byTag, byTag);
}

void DownloadReport::indexPath(int file) {
  const Session& session = allSessions.back();
  building.byPath.set(pathOf(session, file), file,
                      [&session](int f) { return pathOf(session, f); });
}

void DownloadReport::indexTag(int file) {
  const Session& session = allSessions.back();
  building.byTag.set(lastComponent(pathOf(session, file)), file,
                     [&session](int f) { return lastComponent(pathOf(session, f)); });
}

void DownloadReport::newAttempt(FileEntry& file, std::uint64_t line, const TimeStamp* time) {
  Attempt attempt;
  attempt.start.set(line, time);
  attempt.end = attempt.start;
  if (file.attempts.size() >= kDetailedAttempts) {
    // The first attempts and the last are kept: the last before this one is counted.
    file.attempts.back() = std::move(attempt);
    ++file.unlisted;
    return;
  }
  file.attempts.push_back(std::move(attempt));
}

void DownloadReport::progress(std::string_view tag, const RecordView& record, std::uint64_t line,
                              const TimeStamp* time) {
  Session& session = *current();
  const FileKind kind = tag == kBootromTag ? FileKind::Bootrom : FileKind::Unannounced;
  const int found = fileWithTag(tag);
  if (found == kUnlistedFile) {
    // A file no longer in detail ended ok; only a failure changes that.
    if (record.succeeded || !record.failed) {
      session.lastFile = -1;
      return;
    }
  }
  const int index = found >= 0               ? found
                    : found == kUnlistedFile ? revive(tag, kind, line, time)
                                             : newFile(tag, kind, line, time);
  Attempt& attempt = session.files[static_cast<std::size_t>(index)].attempts.back();
  const std::string_view text = record.submatch(1);
  attempt.lastText.assign(text.data(), text.size());
  attempt.end.set(line, time);
  attempt.lastTextLine = line;
  if (const int percent = percentIn(text); percent >= 0) attempt.percent = percent;
  if (record.succeeded || record.failed) flag(attempt, line, record);
  session.lastFile = index;
}

int percentIn(std::string_view text) {
  for (std::size_t percent = text.find('%'); percent != std::string_view::npos;
       percent = text.find('%', percent + 1)) {
    std::size_t digits = 0;
    while (digits < 3 && digits < percent && text[percent - digits - 1] >= '0' &&
           text[percent - digits - 1] <= '9') {
      ++digits;
    }
    if (digits == 0) continue;
    const std::size_t start = percent - digits;
    if (start > 0) {
      const char before = text[start - 1];
      if ((before >= '0' && before <= '9') || before == '.' || before == ',' || before == '-') {
        continue;
      }
    }
    int value = 0;
    for (std::size_t i = start; i < percent; ++i) value = value * 10 + (text[i] - '0');
    if (value <= 100) return value;
  }
  return -1;
}

const char* outcomeName(Outcome outcome) {
  static const char* const names[] = {"ok", "failed", "incomplete"};
  return textOf(names, outcome);
}

const char* verdictName(Verdict verdict) {
  static const char* const names[] = {"succeeded", "failed", "incomplete", "in progress"};
  return textOf(names, verdict);
}

const char* fileKindName(FileKind kind) {
  static const char* const names[] = {"upload", "bootrom", "unannounced"};
  return textOf(names, kind);
}

const char* eventKindName(EventKind kind) {
  static const char* const names[] = {"error_code",           "reboot",        "reset_key_request",
                                      "power_switch_request", "deep_sleep_in", "deep_sleep_out"};
  return textOf(names, kind);
}

std::string describeEvent(const Event& event) {
  if (event.kind == EventKind::ErrorCode) return "error code E" + event.code + "," + event.detail;
  static const char* const texts[] = {"",
                                      "reboot",
                                      "asks for the reset key",
                                      "asks for a power cycle",
                                      "deep sleep in",
                                      "deep sleep out"};
  return textOf(texts, event.kind);
}

}  // namespace bootrom_classify
