// The kinds of boot-ROM console line that the classifier recognises.
//
// The values are fixed (they are what callers store and compare); 4 is unused. Every
// type but MessageType_Other has a pattern in Bootrom::messagePatterns, so a
// classified line never carries MessageType_Other.
#pragma once

#include <cstdint>

namespace zib::telvik::quon {

enum MessageType : std::int32_t {
  MessageType_BootromError = 0,
  MessageType_DownloadModeOrange = 1,
  MessageType_DownloadMode = 2,
  MessageType_DownloadShell = 3,
  MessageType_WritingBootrom = 5,
  MessageType_UploadingFile = 6,
  MessageType_UploadingFileFailed = 7,
  MessageType_FileProgress = 8,
  MessageType_Rebooting = 9,
  MessageType_RequestRebootViaResetKey = 10,
  MessageType_RequestRebootViaPowerSwitch = 11,
  MessageType_DeepSleepEnter = 12,
  MessageType_DeepSleepLeave = 13,
  MessageType_Other = 14,
};

}  // namespace zib::telvik::quon
