// Runs a program with its standard input a Windows pipe (CreatePipe, as cmd.exe's `a | b`
// gives one), and copies its own standard input into that pipe as it comes. Under Wine a
// program started from the host system gets the host's pipe, which the Windows pipe calls
// do not know; this puts the pipe that a Windows user's program reads in between.
// It ends with the program's exit status, whether or not its own input has ended.
//
// When its standard output is a console, it also writes the console's output code page
// (which the program shares) before the program starts, after each piece of input the
// program has had half a second to read, and after the program has ended:
// "code page 437".
//
//   windows_pipe_feeder.exe bootrom-classify.exe --count
#include <windows.h>

#include <string>

namespace {

HANDLE pipeWriter = nullptr;

void showCodePage() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
  const std::string line = "code page " + std::to_string(GetConsoleOutputCP()) + "\r\n";
  DWORD wrote = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &wrote,
            nullptr);
}

DWORD WINAPI copyInput(void*) {
  char buffer[4096];
  DWORD got = 0;
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD wrote = 0;
    if (!WriteFile(pipeWriter, buffer, got, &wrote, nullptr)) break;
    Sleep(500);
    showCodePage();
  }
  CloseHandle(pipeWriter);  // the program reads the end of its input
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";

  showCodePage();
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE pipeReader = nullptr;
  if (!CreatePipe(&pipeReader, &pipeWriter, &inherited, 0)) return 2;
  SetHandleInformation(pipeWriter, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipeReader;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 2;
  }
  CloseHandle(pipeReader);
  CloseHandle(CreateThread(nullptr, 0, copyInput, nullptr, 0, nullptr));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  showCodePage();
  ExitProcess(status);
}
