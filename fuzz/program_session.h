#pragma once
// The whole program on the script host, in a scratch directory of k04 files
// (good, damaged, odd, huge, locked, vanishing, a directory named like one),
// with the program's invariants checked at every key it waits for. Used by
// the whole-program fuzz target and by the replay of its corpus in the tests.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "editor/startup.h"
#include "main_screen/grid.h"
#include "machine/k04_format.h"
#include "listing/listing.h"
#include "fuzz_checks.h"
#include "machine_oracle.h"
#include "hosts/script/script_host.h"
#include "file_services/whole_file.h"

namespace k1804::fuzzing {

namespace fs = std::filesystem;

// ---- the scratch directory ----

// The file's bytes, "" when it cannot be read.
inline std::string ReadWholeFile(const fs::path& path) {
  std::string bytes;
  return k1804::ReadWholeFile(path, bytes).ok() ? bytes : std::string();
}

inline void WriteWholeFile(const fs::path& path, std::string_view bytes) {
  k1804::WriteWholeFile(path, bytes);
}

inline std::string K04FromListing(std::string_view listing) {
  const AssembledListing a = AssembleListing(listing);
  if (!a.errors.empty() || a.addressCount == 0) Fail("a sandbox listing does not assemble");
  return FormatK04(a.memory, a.addressCount - 1);
}

// root/work is the program's working directory; root/canary and the absence
// of anything else in root show that nothing was written beside it.
class Sandbox {
 public:
  Sandbox() {
    RemoveStaleSandboxes();
    std::string pattern = (fs::temp_directory_path() /
                           ("k1804-fuzz-" + std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make the sandbox");
    root_ = pattern;
    work_ = root_ / "work";
    WriteWholeFile(root_ / "canary", kCanary);
    Populate();
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& work() const { return work_; }

  // A fuzzer that found something ends by abort(), before any destructor:
  // the sandboxes of processes that are gone are removed by the next one.
  static void RemoveStaleSandboxes() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("k1804-fuzz-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 11, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        fs::remove_all(e.path(), ec);
    }
  }

  // Puts every file back as it was.
  void Populate() {
    std::error_code ec;
    fs::remove_all(work_, ec);
    fs::create_directories(work_ / "SUB" / "DEEP");
    fs::create_directories(work_ / "DIR.K04");
    fs::create_directories(work_ / "NOK04");
    fs::create_directories(work_ / "FULL");
    fs::create_directories(work_ / "a_directory_with_a_name_longer_than_the_file_name_field");
    for (const auto& [name, bytes] : Files()) WriteWholeFile(work_ / name, bytes);
  }

  // Nothing beside the working directory changed.
  bool OutsideUntouched() const {
    std::error_code ec;
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(root_, ec)) {
      ++entries;
      const std::string name = e.path().filename().string();
      if (name != "work" && name != "canary") return false;
    }
    return !ec && entries == 2 && ReadWholeFile(root_ / "canary") == kCanary;
  }

 private:
  static constexpr std::string_view kCanary = "nothing may write here\n";

  static std::vector<std::pair<std::string, std::string>> Files() {
    std::string huge, zeros;
    for (int i = 0; i < 700; ++i) huge += (i % 3 ? "0\r\n" : "1\r\n");
    for (int i = 0; i < 32; ++i) zeros += "0\r\n";
    return {
        {"PROG.K04", K04FromListing("IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT\n"
                                    "IS=\"D 0\" ID=RB=F B=2 CA=PUSH\n"
                                    "IS=\"A B\" ID=RB=F A=1 B=2 CA=CONT\n"
                                    "IS=\"0 B\" IF=~R+S+C0 ID=RB=F B=1 CA=CONT\n"
                                    "IS=\"0 B\" ID=NOP B=2 CA=LOOP~Z\n")},
        // Jumps to itself: an automatic run that only Esc ends.
        {"LOOP.K04", K04FromListing("IS=\"D 0\" ID=RB=F B=3 D=1 CA=J BR=0\n")},
        // Calls itself: the stack overflows.
        {"PUSHES.K04", K04FromListing("IS=\"0 B\" IF=R+S+C0 C0=1 ID=RB=F B=4 CA=JS BR=0\n")},
        // Returns with nothing pushed: the stack underflows.
        {"POPS.K04", K04FromListing("CA=RTN BR=0\nCA=POP\nCA=RTN\nCA=J BR=0\n")},
        {"ZERO.K04", zeros},
        {"EMPTY.K04", ""},
        {"DAMAGED.K04", "1\r\n0\r\n1\r\nx1\r\n0\r\n"},
        {"TAIL.K04", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1.5\r\n"},
        // Cells that are not bits: fields outside their tables.
        {"ODD.K04",
         "2 255 -1 300 -128 7 15 16 127 3 9 -2 1 1 1 1 "
         "200 2 2 2 255 255 255 255 -1 -1 -1 -1 99 98 97 96 "
         "\x1a ignored after the end"},
        {"HUGE.K04", huge},
        {"LOCKED.K04", K04FromListing("CA=CONT D=1\n")},
        {"BADDISK.K04", huge},
        {"GONE.K04", K04FromListing("CA=CONT D=2\n")},
        {"SUB/A.K04", K04FromListing("CA=CONT D=3 B=3 ID=RB=F IS=\"D 0\"\n")},
        {"SUB/DEEP/B.K04", K04FromListing("CA=CONT D=4\n")},
        {"DIR.K04/INNER.K04", K04FromListing("CA=CONT D=5\n")},
        {"NOK04/README.TXT", "no microprograms here\n"},
        {"\xff\xfe\x80.k04", K04FromListing("CA=CONT D=6\n")},
        {"\xd0\x9f\xd0\xa0\xd0\x9e\xd0\x93.k04", K04FromListing("CA=CONT D=7\n")},  // ПРОГ
        {"averyveryverylongfilename.k04", K04FromListing("CA=CONT D=8\n")},
        {"a_name_much_longer_than_the_thirty_five_characters_of_the_field.k04",
         K04FromListing("CA=CONT D=9\n")},
    };
  }

  fs::path root_;
  fs::path work_;
};

// ---- the file system the program sees ----

// The real file system, kept inside the working directory: a path outside it
// is refused as if access were denied. Some names fail on cue: LOCKED.K04
// cannot be opened, BADDISK.K04 fails while being read, GONE.K04 is listed
// but gone when opened, and nothing can be written in FULL.
class GuardedFileSystem : public FileSystem {
 public:
  explicit GuardedFileSystem(const fs::path& inside) : inside_(inside.lexically_normal()) {}

  int Open(const fs::path& path, int flags, unsigned mode, int& fd) override {
    if (!Inside(path)) return Refuse();
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
    if (writes) changed = true;
    if (Named(path, "LOCKED.K04")) return EACCES;
    if (Named(path, "GONE.K04")) return ENOENT;
    if (writes && path.native().find("/FULL/") != std::string::npos) return ENOSPC;
    if (const int error = FileSystem::Open(path, flags, mode, fd)) return error;
    open_.insert(fd);
    if (Named(path, "BADDISK.K04")) badDisk_.insert(fd);
    return 0;
  }
  int Read(int fd, void* buffer, size_t size, size_t& done) override {
    if (badDisk_.count(fd)) {
      done = 0;
      return EIO;
    }
    return FileSystem::Read(fd, buffer, size, done);
  }
  int Close(int fd) override {
    open_.erase(fd);
    badDisk_.erase(fd);
    return FileSystem::Close(fd);
  }
  int SetPermissions(int fd, unsigned permissions) override {
    changed = true;
    return FileSystem::SetPermissions(fd, permissions);
  }
  int Stat(const fs::path& path, DiskStat& stat) override {
    return Inside(path) ? FileSystem::Stat(path, stat) : Refuse();
  }
  int LinkStat(const fs::path& path, DiskStat& stat) override {
    return Inside(path) ? FileSystem::LinkStat(path, stat) : Refuse();
  }
  int SetOwner(int fd, unsigned owner, unsigned group) override {
    changed = true;
    return FileSystem::SetOwner(fd, owner, group);
  }
  int Reserve(int fd, uint64_t size) override {
    changed = true;
    return FileSystem::Reserve(fd, size);
  }
  int Truncate(int fd, uint64_t size) override {
    changed = true;
    return FileSystem::Truncate(fd, size);
  }
  int RealPath(const fs::path& path, fs::path& resolved) override {
    if (!Inside(path)) return Refuse();
    if (const int error = FileSystem::RealPath(path, resolved)) return error;
    return Inside(resolved) ? 0 : Refuse();
  }
  int Rename(const fs::path& from, const fs::path& to) override {
    if (!Inside(from) || !Inside(to)) return Refuse();
    changed = true;
    return FileSystem::Rename(from, to);
  }
  int Unlink(const fs::path& path) override {
    if (!Inside(path)) return Refuse();
    changed = true;
    return FileSystem::Unlink(path);
  }
  int ListDirectory(const fs::path& path, std::vector<std::string>& names) override {
    return Inside(path) ? FileSystem::ListDirectory(path, names) : Refuse();
  }
  fs::path WorkingDirectory() override { return inside_; }

  size_t openFiles() const { return open_.size(); }
  bool changed = false;  // something in the working directory may differ
  int refused = 0;       // paths outside it that the program was denied

 private:
  bool Inside(const fs::path& path) const {
    const fs::path p = path.lexically_normal();
    auto mine = inside_.begin();
    for (auto it = p.begin(); mine != inside_.end(); ++it, ++mine)
      if (it == p.end() || *it != *mine) return false;
    return true;
  }
  int Refuse() {
    ++refused;
    return EACCES;
  }
  static bool Named(const fs::path& path, std::string_view name) {
    const std::string& bytes = path.native();
    return bytes.size() >= name.size() + 1 &&
           bytes.compare(bytes.size() - name.size(), name.size(), name) == 0 &&
           bytes[bytes.size() - name.size() - 1] == '/';
  }

  fs::path inside_;
  std::set<int> open_;
  std::set<int> badDisk_;
};

// ---- the invariants ----

// Holds at every moment the program waits for a key or polls for one.
inline void CheckAlways(const Program& p) {
  const TextWindow& w = p.console.window();
  Require(w.minColumn <= w.maxColumn && w.maxColumn < kScreenColumns,
          "text window columns on the screen");
  Require(w.minRow <= w.maxRow && w.maxRow < kScreenRows, "text window rows on the screen");
  Require(p.console.CursorColumn() >= 1 && p.console.CursorColumn() <= w.Width(),
          "cursor column inside the text window");
  Require(p.console.CursorRow() >= 1 && p.console.CursorRow() <= w.Height(),
          "cursor row inside the text window");
  const EditorState& e = p.editor;
  Require(e.CursorAddress <= 15, "CursorAddress 0-15");
  Require(e.CursorCell <= 31, "CursorCell 0-31");
  Require(e.CursorOffset >= 2 && e.CursorOffset <= 40, "CursorOffset 2-40");
  Require(e.CursorOffset == CellOffset(e.CursorCell), "CursorOffset in step with CursorCell");
  CheckMachineState(p.machine);
  Require(p.store.LastUsedAddress <= 15, "LastUsedAddress 0-15");
}

// Once the editor loop is back (and after it ended), whatever ran before.
inline void CheckInEditorLoop(const Program& p) {
  for (const PopupWindow& slot : p.windowSlots)
    Require(!slot.IsOpen, "every window closed again once the editor loop is back");
  // A long name taken in the browser may stand in it for a moment; the field
  // cuts it, and every dialog leaves a mask that fits.
  Require(p.files.FileMask.size() <= kFileMaskLength, "FileMask at most 35 characters");
}

// Whenever the editor loop waits for its key.
inline void CheckEditorWait(const Program& p, bool graphics) {
  CheckInEditorLoop(p);
  Require(!graphics, "no graphics in the editor loop");
  const TextWindow& w = p.console.window();
  Require(w.Width() == kScreenColumns && w.Height() == kScreenRows,
          "the whole screen is the text window in the editor loop");
  Require(p.console.TextAttribute() == 0x7F, "the editor loop types white on light grey");
  const TextScreen& s = p.console.screen();
  Require(s.cursorColumn == p.editor.GridLeft + p.editor.CursorOffset - 1 &&
              s.cursorRow == p.editor.GridTop + p.editor.CursorAddress - 1,
          "the text cursor on the current cell");
}

// ---- the host ----

struct SessionOver {};

// The script host, with the checks at every wait.
class CheckingHost : public Host {
 public:
  explicit CheckingHost(std::vector<KeyToken> tokens, bool graphicsAvailable)
      : inner_(std::move(tokens)) {
    inner_.SetGraphicsAvailable(graphicsAvailable);
  }
  void Attach(const Program* program) { program_ = program; }

  void ShowText(const TextScreen& screen) override { inner_.ShowText(screen); }
  bool EnterGraphics() override { return inner_.EnterGraphics(); }
  void ShowGraphics(const Framebuffer& frame) override { inner_.ShowGraphics(frame); }
  void LeaveGraphics() override { inner_.LeaveGraphics(); }
  void Beep(int hz, int ms) override {
    ++beeps;
    if (recordSounds) inner_.Beep(hz, ms);
  }
  void Bell() override {
    ++bells;
    if (recordSounds) inner_.Bell();
  }
  int PollInterval() const override { return inner_.PollInterval(); }

  // Which wait is the editor loop's is told by the stack, not by the screen
  // (a window left open would change the screen): the second wait of a
  // session is always the editor loop's first, after the start-up help, and
  // every later wait of the editor loop comes from the same frames.
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override {
    const bool blocking = timeout.count() != 0;
    const WaitSite site = blocking ? CurrentWaitSite() : WaitSite{};
    if (blocking && ++blockingWaits_ == 2) editorSite_ = site;
    if (program_) {
      CheckAlways(*program_);
      if (blocking && onWait) onWait(*program_);
      const bool inEditor = blocking && site == editorSite_;
      if (blocking) lastWaitInEditor = inEditor;
      if (inEditor) {
        CheckEditorWait(*program_, inner_.graphicsMode());
        ++editorWaits;
        if (onEditorWait) onEditorWait(*program_);
      }
    }
    try {
      inner_.WaitForKeys(timeout, keys);
    } catch (...) {
      if (inner_.tokensLeft()) throw;
      throw SessionOver{};  // the script ran out of keys
    }
  }

  const ScriptHost& script() const { return inner_; }
  int editorWaits = 0;
  int beeps = 0, bells = 0;
  bool lastWaitInEditor = false;  // the last wait for a key was the editor loop's
  bool recordSounds = true;       // false: count them only, so that a long session stays flat
  // Tests: called at every wait for a key, and at those of the editor loop.
  std::function<void(const Program&)> onWait, onEditorWait;

 private:
  ScriptHost inner_;
  const Program* program_ = nullptr;
  int blockingWaits_ = 0;
  // Where a wait comes from: the return addresses of the callers above it
  // (the same stack depth can be reached from a dialog the editor called, so
  // the depth alone does not tell). Eight of them, so that shared helpers on
  // the way (the console's reads, ReadKeyAmong when not inlined) still leave
  // the dialog's own frames in view.
  struct WaitSite {
    std::array<void*, 8> callers{};
    bool operator==(const WaitSite&) const = default;
  };
  __attribute__((noinline)) static WaitSite CurrentWaitSite() {
    WaitSite site;
    void* trace[12] = {};
    const int depth = backtrace(trace, 12);
    // trace[0] is here, trace[1] in WaitForKeys; the rest are the callers.
    for (int i = 0; i < 8 && i + 2 < depth; ++i) site.callers[i] = trace[i + 2];
    return site;
  }
  WaitSite editorSite_;
};

// ---- one session ----

constexpr size_t kMaxKeys = 600;

// The input: a first byte of options (how many polls an automatic run gets
// before each key; whether graphics can be had), then key bytes, a 0 taking
// the next byte as its scan code.
inline std::vector<KeyToken> TokensFromInput(const uint8_t* data, size_t size, bool& graphics) {
  std::vector<KeyToken> tokens;
  if (size == 0) return tokens;
  const long idle = 1 + (data[0] & 0x3F) * 8;
  graphics = (data[0] & 0xC0) != 0xC0;
  const size_t end = std::min(size, kMaxKeys + 1);
  for (size_t i = 1; i < end; ++i) {
    tokens.push_back({{}, idle});
    if (data[i] == 0 && i + 1 < end) {
      tokens.push_back({{0, data[i + 1]}, 0});
      ++i;
    } else {
      tokens.push_back({{data[i]}, 0});
    }
  }
  tokens.push_back({{}, idle});  // a run still going ends soon after the last key
  return tokens;
}

struct SessionReport {
  bool endedByItself = false;
  int exitCode = 0;
  int editorWaits = 0;
  int bells = 0;
  bool lastWaitInEditor = false;
  MemoryWords memory{};  // ControlStore at the end
  std::string screen;    // the screen dump at the end, when asked for
};

struct SessionSetup {
  fs::path workDir;                   // the program's working directory
  std::shared_ptr<FileSystem> files;  // what the file services run on
  bool graphics = true;
  bool keepScreen = false;
  std::function<void(CheckingHost&)> prepare;  // hooks, before the start
};

// Runs the whole program on the tokens, checking its invariants throughout.
inline SessionReport RunChecked(std::vector<KeyToken> tokens, const SessionSetup& setup) {
  CheckingHost host(std::move(tokens), setup.graphics);
  if (setup.prepare) setup.prepare(host);
  SessionReport report;
  Program p(&host);
  if (setup.files) p.files.dos.SetFileSystem(setup.files);
  p.files.dos.SetWorkingDirectory(setup.workDir);
  host.Attach(&p);
  try {
    report.exitCode = RunProgram(p);
    report.endedByItself = true;
    CheckAlways(p);
    CheckInEditorLoop(p);  // F10 and a failed graphics start end the editor loop
  } catch (const SessionOver&) {
  }
  host.Attach(nullptr);
  p.console.SyncHardwareCursor();
  report.editorWaits = host.editorWaits;
  report.bells = host.bells;
  report.lastWaitInEditor = host.lastWaitInEditor;
  report.memory = p.store.ControlStore;
  // K1804_FUZZ_SHOW=1: the last screen of each session, to see what an input does.
  const bool show = std::getenv("K1804_FUZZ_SHOW") != nullptr;
  if (setup.keepScreen || show) report.screen = ScreenDump(p, host.script());
  if (show) std::fputs(report.screen.c_str(), stderr);
  return report;
}

// One fuzz input in the sandbox; the sandbox is put back afterwards.
inline SessionReport RunCheckedSession(Sandbox& sandbox, const uint8_t* data, size_t size) {
  SessionSetup setup;
  setup.workDir = sandbox.work();
  auto files = std::make_shared<GuardedFileSystem>(sandbox.work());
  setup.files = files;
  std::vector<KeyToken> tokens = TokensFromInput(data, size, setup.graphics);
  const SessionReport report = RunChecked(std::move(tokens), setup);
  Require(files->openFiles() == 0, "every file the program opened is closed again");
  Require(sandbox.OutsideUntouched(), "no file touched outside the working directory");
  if (files->changed) sandbox.Populate();
  return report;
}

}  // namespace k1804::fuzzing
