// The classifier's two constant tables, built while the library loads.
#include "bootrom.h"

namespace zib::telvik::quon {

// Each backslash below is one character of the pattern.
const std::map<MessageType, std::string> Bootrom::messagePatterns = {
    {MessageType_BootromError, R"(ECODE,E([[:digit:]]+),([[:digit:]]+).*)"},
    {MessageType_DownloadModeOrange, R"((?:DLM|EXT),-{3,} Download Mode -{3,}.*)"},
    {MessageType_DownloadMode, R"((?:DLM|EXT),Download Mode Version.*)"},
    {MessageType_DownloadShell, R"((?:DLM|EXT),<{10,} download-shell >{10,}.*)"},
    {MessageType_WritingBootrom, R"((?:DLM|EXT),\[BOOTROM\] Writing... Don't cut power.*)"},
    {MessageType_UploadingFile, R"((?:DLM|EXT),/{3,}Upload '(.*)'\. Do not cut power./{3,}.*)"},
    {MessageType_UploadingFileFailed, R"((?:DLM|EXT),\[(.*) /Upload\] (NG)!.*)"},
    {MessageType_FileProgress, R"((?:DLM|EXT),\[([^/]*)\] (.*))"},
    {MessageType_Rebooting, R"((?:DLM|EXT),\+{3,} REBOOT \+{3,}.*)"},
    {MessageType_RequestRebootViaResetKey,
     R"((?:DLM|EXT),-{3,} Please hit Reset Key to start shutdown. -{3,}.*)"},
    {MessageType_RequestRebootViaPowerSwitch,
     R"((?:DLM|EXT),\+{3,} Switch OFF the power then ON. \+{3,}.*)"},
    {MessageType_DeepSleepEnter, R"((?:DLM|EXT),DEEPSLEEP IN)"},
    {MessageType_DeepSleepLeave, R"((?:DLM|EXT),DEEPSLEEP OUT)"},
};

// This table has one entry more than messagePatterns: MessageType_Other has a name but no pattern.
// A new type needs an entry in both, because a pattern without a name would still classify lines
// while its trace record said "UNKNOWN".
const std::map<MessageType, std::string> Bootrom::messageTypeNames = {
    {MessageType_BootromError, "MessageType_BootromError"},
    {MessageType_DownloadModeOrange, "MessageType_DownloadModeOrange"},
    {MessageType_DownloadMode, "MessageType_DownloadMode"},
    {MessageType_DownloadShell, "MessageType_DownloadShell"},
    {MessageType_WritingBootrom, "MessageType_WritingBootrom"},
    {MessageType_UploadingFile, "MessageType_UploadingFile"},
    {MessageType_UploadingFileFailed, "MessageType_UploadingFileFailed"},
    {MessageType_FileProgress, "MessageType_FileProgress"},
    {MessageType_Rebooting, "MessageType_Rebooting"},
    {MessageType_RequestRebootViaResetKey, "MessageType_RequestRebootViaResetKey"},
    {MessageType_RequestRebootViaPowerSwitch, "MessageType_RequestRebootViaPowerSwitch"},
    {MessageType_DeepSleepEnter, "MessageType_DeepSleepEnter"},
    {MessageType_DeepSleepLeave, "MessageType_DeepSleepLeave"},
    {MessageType_Other, "MessageType_Other"},
};

// Looks the value up with find, since the table is constant and a missing key must not be an
// error: the unused value 4 gives "UNKNOWN". Both possible results are static objects, so the
// returned reference stays valid after the call. The table is itself filled during static
// initialisation, so a call from another unit's static initialiser could come before it exists.
const std::string& Bootrom::typeName(MessageType type) {
  static const std::string unknown = "UNKNOWN";
  const auto found = messageTypeNames.find(type);
  return found == messageTypeNames.end() ? unknown : found->second;
}

}  // namespace zib::telvik::quon
