#include "input_outcome.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <boost/range/iterator_range.hpp>

namespace bootrom_classify {

void VerdictCounts::add(Verdict verdict) {
  ++sessions;
  ++byVerdict[static_cast<std::size_t>(verdict)];
}

VerdictCounts& VerdictCounts::operator+=(const VerdictCounts& other) {
  sessions += other.sessions;
  for (std::size_t i = 0; i < byVerdict.size(); ++i) byVerdict[i] += other.byVerdict[i];
  return *this;
}

FilesNotOk FilesNotOk::of(const Session& session) {
  // While a session is open its files may still end ok: only a failure is known.
  const FileEntry* files = session.files.data();
  return of(files, files + session.files.size(), session.ended == SessionEnd::Open);
}

FilesNotOk FilesNotOk::of(const FileEntry* first, const FileEntry* last, bool onlyFailed) {
  FilesNotOk notOk;
  std::vector<File> incomplete;
  for (const FileEntry& file : boost::make_iterator_range(first, last)) {
    const Outcome outcome = file.outcome();
    if (outcome == Outcome::Ok || (onlyFailed && outcome == Outcome::Incomplete)) continue;
    const bool failed = outcome == Outcome::Failed;
    ++(failed ? notOk.failed : notOk.incomplete);
    std::vector<File>& named = failed ? notOk.named : incomplete;
    if (named.size() < kNamedFiles) named.push_back({file.path, outcome});
  }
  std::move(incomplete.begin(), incomplete.end(), std::back_inserter(notOk.named));
  return notOk;
}

}  // namespace bootrom_classify
