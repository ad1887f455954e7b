#include "report_piece.h"

namespace bootrom_classify {

using zib::telvik::quon::MessageType_BootromError;
using zib::telvik::quon::RecordView;

void ReportPiece::add(std::uint64_t line, const TimeStamp* time, const RecordView& record) {
  if (!rest && afterOtherRecord && isBanner(record.type)) {
    rest = std::make_unique<DownloadReport>(render);
    for (std::size_t i = errorsFrom; i < leading.size(); ++i) {
      const Kept& error = leading[i];
      rest->add(error.line, error.time ? &*error.time : nullptr, viewOf(error.record));
    }
  }
  if (rest) {
    rest->add(line, time, record);
    return;
  }
  leading.push_back({line, time ? std::optional(*time) : std::nullopt, recordOf(record)});
  if (record.type != MessageType_BootromError) {
    afterOtherRecord = !isBanner(record.type);
    errorsFrom = leading.size();
  }
}

}  // namespace bootrom_classify
