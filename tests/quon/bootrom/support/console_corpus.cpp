#include "console_corpus.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>

namespace zib::telvik::quon::testing {

const std::vector<MessageType>& ConsoleCorpus::patternTypes() {
  static const std::vector<MessageType> types = {
      MessageType_BootromError,
      MessageType_DownloadModeOrange,
      MessageType_DownloadMode,
      MessageType_DownloadShell,
      MessageType_WritingBootrom,
      MessageType_UploadingFile,
      MessageType_UploadingFileFailed,
      MessageType_FileProgress,
      MessageType_Rebooting,
      MessageType_RequestRebootViaResetKey,
      MessageType_RequestRebootViaPowerSwitch,
      MessageType_DeepSleepEnter,
      MessageType_DeepSleepLeave,
  };
  return types;
}

std::string ConsoleCorpus::prefix() { return chance(0.5) ? "DLM," : "EXT,"; }

std::string ConsoleCorpus::repeat(char c, std::size_t least) {
  return std::string(least + below(4), c);
}

std::string ConsoleCorpus::word(std::size_t maxLength) {
  static const std::string letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-";
  std::string w;
  for (std::size_t n = 1 + below(maxLength); n > 0; --n) w += letters[below(letters.size())];
  return w;
}

std::string ConsoleCorpus::path() {
  std::string p;
  for (std::size_t n = 1 + below(4); n > 0; --n) p += "/" + word(10);
  return p;
}

std::string ConsoleCorpus::progressText() {
  static const std::vector<std::string> texts = {
      "OK",
      "NG",
      "NOK",
      "error 5",
      "Upgrading complete",
      "Upgrading complete (error 0)",
      "PROGRAMMING",
      "ok",
      "ERROR",
      "Writing 45%",
      "Verify OK",
      "",
      "Checksum NOK, retry",
      "Upgrading complete OK",
      "done",
  };
  std::string t = pick(texts);
  if (chance(0.3)) t += " " + word(12);
  return t;
}

std::string ConsoleCorpus::randomBytes(std::size_t length) {
  static const std::string alphabet =
      std::string("DLMEXTCOKNGe,[]/ -+<>'.!:0123456789\r\t") + '\0' + "\x80\xff\xc3\xa9";
  std::string s;
  for (std::size_t i = 0; i < length; ++i) {
    s += chance(0.8) ? alphabet[below(alphabet.size())] : static_cast<char>(below(256));
  }
  return s;
}

std::string ConsoleCorpus::recognised(MessageType type) {
  const std::string p = prefix();
  switch (type) {
    case MessageType_BootromError:
      return "ECODE,E" + std::to_string(below(100000)) + "," + std::to_string(below(1000)) +
             (chance(0.5) ? "," + word(20) : "");
    case MessageType_DownloadModeOrange:
      return p + repeat('-', 3) + " Download Mode " + repeat('-', 3) + (chance(0.3) ? word(8) : "");
    case MessageType_DownloadMode:
      return p + "Download Mode Version " + std::to_string(below(10)) + "." +
             std::to_string(below(100));
    case MessageType_DownloadShell:
      return p + repeat('<', 10) + " download-shell " + repeat('>', 10);
    case MessageType_WritingBootrom:
      return p + "[BOOTROM] Writing" + (chance(0.8) ? "..." : ".:!") + " Don't cut power" +
             (chance(0.5) ? "!" : "");
    case MessageType_UploadingFile:
      return p + repeat('/', 3) + "Upload '" + path() + "'. Do not cut power" +
             (chance(0.8) ? "." : "!") + repeat('/', 3);
    case MessageType_UploadingFileFailed:
      return p + "[" + path() + " /Upload] NG!" + (chance(0.3) ? " " + word(10) : "");
    case MessageType_FileProgress:
      return p + "[" + word(12) + "] " + progressText();
    case MessageType_Rebooting:
      return p + repeat('+', 3) + " REBOOT " + repeat('+', 3);
    case MessageType_RequestRebootViaResetKey:
      return p + repeat('-', 3) + " Please hit Reset Key to start shutdown. " + repeat('-', 3);
    case MessageType_RequestRebootViaPowerSwitch:
      return p + repeat('+', 3) + " Switch OFF the power then ON. " + repeat('+', 3);
    case MessageType_DeepSleepEnter:
      return p + "DEEPSLEEP IN";
    case MessageType_DeepSleepLeave:
      return p + "DEEPSLEEP OUT";
    case MessageType_Other:
      break;
  }
  return word(30);
}

std::string ConsoleCorpus::nearMiss(MessageType type) {
  std::string line = recognised(type);
  const std::size_t at = below(line.size() + 1);
  switch (below(11)) {
    case 0:  // a character dropped
      if (!line.empty()) line.erase(std::min(at, line.size() - 1), 1);
      break;
    case 1:  // a character added
      line.insert(at, 1, randomBytes(1)[0]);
      break;
    case 2:  // a character replaced
      if (at < line.size()) line[at] = randomBytes(1)[0];
      break;
    case 3: {  // wrong case
      for (std::size_t i = at; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (std::isalpha(c)) {
          line[i] = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
          break;
        }
      }
      break;
    }
    case 4:
      line += '\r';
      break;
    case 5:
      line = (chance(0.5) ? " " : "\t") + line;
      break;
    case 6:
      line += ' ';
      break;
    case 7: {  // a slash inside the brackets
      const std::size_t open = line.find('[');
      if (open != std::string::npos)
        line.insert(open + 1 + below(3), "/");
      else
        line.insert(at, "/");
      break;
    }
    case 8: {  // brackets inside the brackets
      const std::size_t open = line.find('[');
      const std::string inner = chance(0.5) ? "[x]" : (chance(0.5) ? "]" : "[");
      line.insert(open != std::string::npos ? open + 1 : at, inner);
      break;
    }
    case 9:
      line.insert(at, 1, '\0');
      break;
    default:
      line.insert(at, chance(0.5) ? "\xc3\xa9" : "\xff\xfe");
      break;
  }
  return line;
}

std::string ConsoleCorpus::longLine() {
  const std::size_t length = 2000 + below(30000);
  switch (below(4)) {
    case 0:
      return prefix() + "[" + word(10) + "] " + randomBytes(length);
    case 1:
      return prefix() + "[" + path() + std::string(length, 'x') + " /Upload] NG!";
    case 2:
      return prefix() + "///Upload '" + std::string(length, '\'') + "'. Do not cut power.///";
    default:
      return randomBytes(length);
  }
}

std::vector<std::string> ConsoleCorpus::differentialLines(std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  const auto& types = patternTypes();
  while (lines.size() < count) {
    const std::size_t kind = below(100);
    if (kind < 35) {
      lines.push_back(recognised(pick(types)));
    } else if (kind < 80) {
      lines.push_back(nearMiss(pick(types)));
    } else if (kind < 93) {
      lines.push_back(randomBytes(below(80)));
    } else if (kind < 98) {
      lines.emplace_back();
    } else {
      lines.push_back(longLine());
    }
  }
  return lines;
}

namespace {

// What an engine writes to its console when no download runs.
const std::vector<std::string>& chatterLines() {
  static const std::vector<std::string> chatter = {
      "DLM,checking partition table", "DLM,usb: device attached",    "boot: cpu0 up",
      "EXT,flash id 0xEF4018",        "DLM,waiting for host",        "[  12.345678] mmc0: new card",
      "DLM,crc32 0x1f2e3d4c",         "EXT,loading segment 3 of 12", "INFO: heartbeat",
  };
  return chatter;
}

}  // namespace

void ConsoleCorpus::appendChatter(std::string& text, std::size_t lines) {
  for (; lines > 0; --lines) {
    text += pick(chatterLines());
    if (chance(0.5)) text += " " + word(20);
    text += '\n';
  }
}

std::string ConsoleCorpus::fieldCapture(std::size_t lines) {
  const auto& types = patternTypes();
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t kind = below(100);
    if (kind < 60) {
      appendChatter(text, 1);
      continue;
    }
    text += kind < 85 ? recognised(MessageType_FileProgress) : recognised(pick(types));
    text += '\n';
  }
  return text;
}

void ConsoleCorpus::appendDownloadSession(std::string& text) {
  const std::string p = prefix();
  if (chance(0.2)) text += "ECODE,E" + std::to_string(1000 + below(9000)) + ",7,watchdog\n";
  text += p + "------------ Download Mode ------------\n";
  text += p + "Download Mode Version 3." + std::to_string(below(20)) + "\n";
  text += p + "<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>\n";
  const auto steps = [&](const std::string& tag, const std::string& last) {
    for (int percent = 0; percent <= 100; percent += 1 + static_cast<int>(below(4))) {
      text += p + "[" + tag + "] " + std::to_string(percent) + "%\n";
      if (chance(0.1)) appendChatter(text, 1);
    }
    text += p + "[" + tag + "] " + last + "\n";
  };
  text += p + "[BOOTROM] Writing... Don't cut power\n";
  steps("BOOTROM", "Verify OK");
  for (std::size_t files = 2 + below(10); files > 0; --files) {
    const std::string name = word(10) + ".bin";
    const std::string file = "/fw/" + word(8) + "/" + name;
    text += p + "///Upload '" + file + "'. Do not cut power.///\n";
    if (chance(0.1)) {
      steps(name, "Checksum NOK");
      text += p + "[" + file + " /Upload] NG!\n";
      text += p + "///Upload '" + file + "'. Do not cut power.///\n";
    }
    steps(name, "Upgrading complete");
  }
  text += p + "+++ REBOOT +++\n";
}

std::string ConsoleCorpus::downloadCapture(std::size_t lines) {
  std::string text;
  std::size_t written = 0;
  while (written < lines) {
    const std::size_t from = text.size();
    appendChatter(text, below(2000));
    appendDownloadSession(text);
    written += static_cast<std::size_t>(
        std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n'));
  }
  return text;
}

std::string ConsoleCorpus::stationCapture(std::size_t sessions) {
  std::string text;
  long long millis = (23 * 3600 + 59 * 60) * 1000LL;
  const auto line = [&](const std::string& body) {
    millis += 50 + static_cast<long long>(below(700));
    const long long ofDay = millis % (86400 * 1000LL);
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld.%03lld ", ofDay / 3600000,
                  ofDay / 60000 % 60, ofDay / 1000 % 60, ofDay % 1000);
    text += stamp + body + '\n';
  };
  // Steps of a file up to `upTo` per cent, then `last` unless empty.
  const auto steps = [&](const std::string& tag, int upTo, const std::string& last) {
    for (int percent = 0; percent <= upTo; percent += 8 + static_cast<int>(below(10))) {
      line("DLM,[" + tag + "] " + std::to_string(percent) + "%");
    }
    if (!last.empty()) line("DLM,[" + tag + "] " + last);
  };
  for (std::size_t s = 0; s < sessions; ++s) {
    if (chance(0.1)) line("ECODE,E" + std::to_string(1000 + below(9000)) + ",7,watchdog");
    line("DLM,Download Mode Version 3." + std::to_string(below(20)));
    line("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>");
    line("DLM,[BOOTROM] Writing... Don't cut power");
    steps("BOOTROM", 100, "Verify OK");
    bool cut = false;
    for (std::size_t files = 1 + below(4); files > 0 && !cut; --files) {
      const std::string name = word(10) + ".bin";
      const std::string file = "/fw/engine/" + name;
      line("DLM,///Upload '" + file + "'. Do not cut power.///");
      const std::size_t fate = below(100);
      if (fate < 2) {  // never recovered
        steps(name, 40, "Checksum NOK");
        line("DLM,[" + file + " /Upload] NG!");
      } else if (fate < 8) {  // failed, then retried
        steps(name, 30, "Checksum NOK, retrying");
        line("DLM,[" + file + " /Upload] NG!");
        line("DLM,///Upload '" + file + "'. Do not cut power.///");
        steps(name, 100, "Upgrading complete");
      } else if (fate < 10) {  // power lost in the middle of the file
        steps(name, 50, "");
        cut = true;
      } else {
        steps(name, 100, "Upgrading complete");
      }
    }
    if (!cut) line("DLM,+++ REBOOT +++");
    for (std::size_t n = below(3); n > 0; --n) line(pick(chatterLines()));
  }
  return text;
}

double ConsoleCorpus::stationSeconds(const std::string& line) {
  return std::stoi(line.substr(0, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
         std::stod(line.substr(6, kStationStamp - 6));
}

std::vector<std::string> ConsoleCorpus::messages(const std::vector<std::string>& lines,
                                                 std::size_t maxLines) {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < lines.size();) {
    std::string message = lines[i++];
    for (std::size_t n = below(maxLines); n > 0 && i < lines.size(); --n, ++i) {
      message += '\n' + lines[i];
    }
    if (chance(0.3)) message += '\n';
    result.push_back(std::move(message));
  }
  return result;
}

}  // namespace zib::telvik::quon::testing
