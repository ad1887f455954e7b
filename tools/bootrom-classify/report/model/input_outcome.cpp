/*
 * Keeps the session total and the counts by verdict in step, so the counts add up to the total.
 */
#include "input_outcome.h"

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

}  // namespace bootrom_classify
