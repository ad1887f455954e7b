#include "download_report.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace bootrom_classify {

using namespace zib::telvik::quon;

namespace {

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

// One failed file decides at once, whatever the others did. With final set, files that ended ok
// and incomplete give Incomplete, and so does a session with no file.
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

}  // namespace

// The spill is made together with the outlet because endSession dereferences it whenever an outlet
// is set.
DownloadReport::DownloadReport(std::shared_ptr<SessionOutlet> outlet)
    : outlet(std::move(outlet)), spilled(std::make_unique<SessionSpill>()) {}

DownloadReport::DownloadReport(SessionRenderer render) : render(std::move(render)) {}

VerdictCounts DownloadReport::verdictCounts() const {
  // Works on a copy: the open session's verdict can still change, so it enters endedCounts only in
  // closeSession and repeated reads do not count it twice.
  VerdictCounts counts = endedCounts;
  if (building.open) counts.add(allSessions.back().verdict);
  return counts;
}

InputOutcome DownloadReport::inputOutcome(std::size_t input) const {
  InputOutcome outcome = input < inputsEnded.size() ? inputsEnded[input] : InputOutcome();
  if (building.open && allSessions.back().input == input) {
    outcome.sessions.add(allSessions.back().verdict);
    outcome.last = allSessions.back().verdict;
    outcome.lastNotOk = FilesNotOk::of(allSessions.back());
  }
  return outcome;
}

void DownloadReport::beginInput(std::string name) {
  // Must come before the new name is added, so that error codes still waiting from the previous
  // input become strays and cannot join the next input's first session.
  finish();
  inputNames.push_back(std::move(name));
  // Kept the same length as inputNames: openSession reads its last element and closeSession
  // indexes it by the session's input.
  inputsEnded.emplace_back();
}

void DownloadReport::markIncomplete() { whole = false; }

bool DownloadReport::downloadOver(bool settled) const {
  if (!building.open || !(building.closingLine || settled)) return false;
  const Session& session = allSessions.back();
  if (session.fileCount() == 0) return false;
  // The files no longer listed ended ok.
  return std::none_of(session.files.begin(), session.files.end(),
                      [](const FileEntry& file) { return file.outcome() == Outcome::Incomplete; });
}

void DownloadReport::addProblem(ReportProblem problem) {
  // A problem of the whole run, or of an input not begun, is listed but counted for no input. The
  // count comes first because the next line moves the problem away.
  if (problem.input && *problem.input < inputsEnded.size()) ++inputsEnded[*problem.input].problems;
  troubles.push_back(std::move(problem));
}

void DownloadReport::ensureInput() {
  if (!inputNames.empty()) return;
  inputNames.emplace_back();
  inputsEnded.emplace_back();
}

// A second call changes nothing, since by then no session is open and pending is empty.
void DownloadReport::finish() {
  if (building.open) closeSession(SessionEnd::EndOfInput);
  pendingToStrays();
}

void DownloadReport::pendingToStrays() {
  // Waiting codes are counted as outside only here, once no session can claim them. With a limit
  // of 3 and 5 codes waiting, 3 are in pending and 2 in pendingUnlisted, and the count rises by 5.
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
  if (isBanner(type)) {
    addBanner(type, line, time);
  } else if (type == MessageType_BootromError) {
    if (!addErrorCode(record, line, time)) return;
  } else if (!enterSession(type, line, time)) {
    return;
  }
  Session& session = *current();
  session.end.set(line, time);
  if (!time || !time->seconds || time->scale != session.start.scale) session.timed = false;
  session.lastType = type;
  addToSession(session, record, line, time);
  if (isDownloadRecord(type)) {
    building.closingLine = false;
  } else if (const auto kind = eventKindOf(type); kind && *kind != EventKind::ErrorCode) {
    building.closingLine = true;
  }
  // Only the final verdict needs every file; while the session runs, a count will do.
  session.verdict = building.files.anyFailed() ? Verdict::Failed : Verdict::InProgress;
}

void DownloadReport::addBanner(MessageType type, std::uint64_t line, const TimeStamp* time) {
  const unsigned bannerBit = 1u << static_cast<unsigned>(type);
  if (continuesBanner(type)) {
    building.bannerTypes |= bannerBit;
    return;
  }
  // openSession resets bannerTypes and onlyBanners, so both are set after it.
  openSession(line, time);
  current()->banner = pointAt(line, time);
  building.bannerTypes = bannerBit;
  building.onlyBanners = true;
}

bool DownloadReport::addErrorCode(const RecordView& record, std::uint64_t line,
                                  const TimeStamp* time) {
  Event event{EventKind::ErrorCode, pointAt(line, time), std::string(record.submatch(0)),
              std::string(record.submatch(1))};
  Session* session = current();
  if (!session) {
    if (pending.size() < kDetailedEvents) {
      pending.push_back(std::move(event));
    } else {
      ++pendingUnlisted;
    }
    return false;
  }
  // The first code of a run notes where the run starts and where the session ended before it,
  // which lets errorsBeforeBanner undo the whole run if a banner follows.
  if (!building.errorsTrailing) {
    building.errorsTrailing = true;
    building.trailingErrors = session->events.size();
    building.trailingUnlisted = 0;
    building.beforeTrailing = session->end;
  }
  // Makes the same test as addEvent, and before it, as addEvent changes the size. With a limit of
  // 4 and 2 events listed, a run of 3 codes lists two and leaves trailingUnlisted at 1.
  if (session->events.size() >= kDetailedEvents) ++building.trailingUnlisted;
  addEvent(*session, std::move(event));
  return true;
}

bool DownloadReport::enterSession(MessageType type, std::uint64_t line, const TimeStamp* time) {
  if (!building.open) {
    if (!isDownloadRecord(type)) {
      // Not part of any download: kept with the error codes that came before it.
      pendingToStrays();
      ++outsideCount;
      if (const auto kind = eventKindOf(type)) addStray({*kind, pointAt(line, time), {}, {}});
      return false;
    }
    openSession(line, time);
  }
  // Something other than an error code or a banner has happened, so the codes before it stay in
  // this session and a later banner opens a new one.
  building.errorsTrailing = false;
  building.onlyBanners = false;
  return true;
}

void DownloadReport::addToSession(Session& session, const RecordView& record, std::uint64_t line,
                                  const TimeStamp* time) {
  SessionFiles& files = building.files;
  switch (record.type) {
    case MessageType_DownloadShell:
      if (!session.shell) session.shell = pointAt(line, time);
      break;
    case MessageType_WritingBootrom:
      session.lastFile = files.attempt(session, kBootromTag, FileKind::Bootrom, line, time);
      break;
    case MessageType_UploadingFile:
      session.lastFile = files.attempt(session, record.submatch(0), FileKind::Upload, line, time);
      break;
    case MessageType_UploadingFileFailed:
      session.lastFile = files.uploadFailed(session, record.submatch(0), record, line, time);
      break;
    case MessageType_FileProgress:
      files.progress(session, record.submatch(0), record, line, time);
      break;
    default:
      // Error codes also reach this branch, but addErrorCode has already listed them; without the
      // check they would appear twice.
      if (const auto kind = eventKindOf(record.type); kind && *kind != EventKind::ErrorCode) {
        addEvent(session, {*kind, pointAt(line, time), {}, {}});
      }
      break;
  }
}

// Say the two banner types have values 2 and 5. After the first, bannerTypes is 4; the second
// tests bit 32, continues the session and makes it 36. Another banner of value 2 finds its bit set
// and opens a new session.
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
  building.files.clear();
  building.bannerTypes = 0;
  building.onlyBanners = false;
  building.errorsTrailing = false;
  building.closingLine = false;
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
    // Events from this index on move to the new session. With 5 events and trailingErrors at 3,
    // the last two move and three stay.
    const auto from =
        previous.events.begin() + static_cast<std::ptrdiff_t>(building.trailingErrors);
    std::vector<Event>& errors = carried.errors;
    errors.reserve(static_cast<std::size_t>(previous.events.end() - from));
    std::move(from, previous.events.end(), std::back_inserter(errors));
    previous.events.erase(from, previous.events.end());
    carried.unlisted = building.trailingUnlisted;
    // The codes counted but not listed move as well, so they are taken off here and added to the
    // new session in prependErrors.
    previous.unlistedEvents[static_cast<std::size_t>(EventKind::ErrorCode)] -= carried.unlisted;
    previous.end = building.beforeTrailing;
  }
  // Closed only after the trailing codes are gone, because closing may turn the session into text
  // and drop it.
  closeSession(SessionEnd::NextSession);
  return carried;
}

void DownloadReport::prependErrors(Session& session, Carried&& carried) {
  session.unlistedEvents[static_cast<std::size_t>(EventKind::ErrorCode)] += carried.unlisted;
  std::vector<Event>& errors = carried.errors;
  if (errors.empty()) return;
  session.start = errors.front().at;
  for (const Event& event : errors) {
    if (!event.at.seconds || event.at.scale != session.start.scale) session.timed = false;
  }
  std::move(session.events.begin(), session.events.end(), std::back_inserter(errors));
  session.events = std::move(errors);
}

void DownloadReport::closeSession(SessionEnd how) {
  // Made before anything changes: memory that runs out here leaves the session open.
  const std::vector<FileEntry>& files = allSessions.back().files;
  FilesNotOk notOk = FilesNotOk::of(files.data(), files.data() + files.size(), false);
  building.files.beforeEnd(allSessions.back());
  Session& session = allSessions.back();
  session.ended = how;
  session.verdict = verdictOf(session, true);
  // Ended by the time limit before its download was over: it might have gone on.
  if (how == SessionEnd::EndOfInput && timeLimit && !timeLimit->verdictReached &&
      session.verdict == Verdict::Succeeded) {
    session.verdict = Verdict::Incomplete;
  }
  building.open = false;
  endedCounts.add(session.verdict);
  InputOutcome& outcome = inputsEnded[session.input];
  outcome.sessions.add(session.verdict);
  outcome.last = session.verdict;
  outcome.lastNotOk = std::move(notOk);
  if (!outlet && !render) return;
  endSession(session);
  allSessions.pop_back();
}

// An ended session (its place final) to the outlet or the renderer; the caller drops it.
void DownloadReport::endSession(Session& session) {
  EndedSession summary{session.input, session.number, session.verdict, true, {}, {}};
  // closeSession calls this only with an outlet or a renderer set, so without an outlet there is a
  // render to call.
  if (outlet) {
    outlet->take(&session, {}, summary, *spilled);
    ended.push_back(summary);
  } else {
    made.emplace_back(summary, render(session));
  }
}

}  // namespace bootrom_classify
