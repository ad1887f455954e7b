// How the report takes a time that its input was away (DownloadReport::addAbsence): an
// event of the session open then, which stays open, or of its own outside sessions.
#include <memory>
#include <utility>

#include "download_report.h"

namespace bootrom_classify {

void DownloadReport::addAbsence(std::uint64_t line, Absence absence) {
  ensureInput();
  awayBefore.reset();
  Session* session = current();
  if (session) absence.after = session->end;
  Event event{EventKind::PortGone,
              pointAt(line, nullptr),
              {},
              {},
              std::make_shared<const Absence>(std::move(absence))};
  if (!session) {
    pendingToStrays();
    addStray(std::move(event));
    return;
  }
  building.errorsTrailing = false;
  building.onlyBanners = false;
  addEvent(*session, std::move(event));
}

}  // namespace bootrom_classify
