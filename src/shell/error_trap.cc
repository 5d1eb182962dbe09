#include "shell/error_trap.h"

#include <fcntl.h>

#include <array>
#include <cstddef>

#include "files/file_system.h"
#include "shell/numbers.h"
#include "shell/routines.h"
#include "shell/start_up.h"

namespace feldor {

namespace {

// --- The shape of a rule -------------------------------------------------------------------

template <typename T>
struct SmallSet {
  std::array<T, 4> items{};
  std::size_t count = 0;  // 0 matches everything

  constexpr bool Matches(T value) const {
    if (count == 0) return true;
    for (std::size_t i = 0; i < count; ++i) {
      if (items[i] == value) return true;
    }
    return false;
  }
};

template <typename... S>
constexpr SmallSet<Statement> On(S... statements) {
  return {{statements...}, sizeof...(statements)};
}
template <typename... E>
constexpr SmallSet<int> Errors(E... numbers) {
  return {{numbers...}, sizeof...(numbers)};
}
constexpr SmallSet<Statement> kAnyStatement{};
constexpr SmallSet<int> kAnyError{};

enum class Quiet { kAny, kSet, kClear };

enum class Show {
  kNothing,
  kMessage,          // the message at its place, with its tone and its ending
  kToneOnly,
  kBeepNotice,       // "Filename Cannot be Used" on row 23
  kErrorCodeScreen,  // ends the program
};
enum class ToneAt { kBeforeText, kAfterText };
enum class Then { kNothing, kPause, kPressAnyKey };

struct ToneSpec {
  int frequency;
  int ticks;
};
constexpr ToneSpec kErrorBeep{3000, 2};

struct Action {
  Show show = Show::kNothing;
  int row = 0;
  int col = 0;
  const char* text = nullptr;
  ToneSpec tone = kErrorBeep;
  ToneAt tone_at = ToneAt::kAfterText;
  bool clear_first = false;
  Then then = Then::kNothing;
};

constexpr Action kNone{};
// Message, then tone, then the pause: the usual notice.
constexpr Action Notice(int row, int col, const char* text, ToneSpec tone = kErrorBeep) {
  return {Show::kMessage, row, col, text, tone, ToneAt::kAfterText, false, Then::kPause};
}
// Tone first, then message, then the pause.
constexpr Action ToneThenNotice(int row, int col, const char* text, ToneSpec tone = kErrorBeep) {
  return {Show::kMessage, row, col, text, tone, ToneAt::kBeforeText, false, Then::kPause};
}
constexpr Action kFilenameError = ToneThenNotice(20, 30, "FILENAME ERROR...");
constexpr Action kErrorInFileName = ToneThenNotice(20, 31, "ERROR in FILE NAME");

// Where the program goes on: a place, or the step after the existence probe that failed
// (which only the probe itself can take, by going on with a free name).
struct Resume {
  bool after_probe;
  Place place;
};
constexpr Resume At(Place place) { return {false, place}; }
constexpr Resume kNextStep{true, Place::kMainMenu};

struct Rule {
  int number;
  SmallSet<Statement> statements;
  SmallSet<int> errors;
  Quiet quiet;
  Action action;
  Resume resume;
};

using S = Statement;
using P = Place;
constexpr Quiet kAnyQuiet = Quiet::kAny;

// --- The rules, in the order they are tried; the first that matches decides ----------------
//
// Rules that close all files (21, 35, 37) need no step of their own: every file belongs to
// the operation that failed and is closed as the failure leaves it.
constexpr Rule kRules[] = {
    {1, On(S::kSourceOpenForSize), kAnyError, kAnyQuiet, Notice(16, 47, "ERROR in FILESPEC"),
     At(P::kMainMenu)},
    {2, On(S::kSourceCountLines), kAnyError, kAnyQuiet,
     Notice(16, 5, "Probably NOT an ASCII file - cannot continue this operation - Sorry !"),
     At(P::kMainMenu)},
    {3, On(S::kFileTypeTestOpen), kAnyError, Quiet::kClear, kFilenameError, At(P::kAsciiCheck)},
    {4, On(S::kGlueOpenLeft), kAnyError, kAnyQuiet, kFilenameError, At(P::kUtilitiesMenu)},
    {5, On(S::kGlueOpenRight), kAnyError, kAnyQuiet, kFilenameError, At(P::kGlue)},
    {6, On(S::kTrimProbe), Errors(errors::kFileNotFound), kAnyQuiet, kNone, kNextStep},
    {7, On(S::kDestinationProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {8, On(S::kMergeOpen), kAnyError, kAnyQuiet,
     Notice(16, 25, "FILE NAME PROBLEM - Please Check", {3000, 3}),
     At(P::kMainMenu)},
    {9, On(S::kTrimOpenSource), kAnyError, kAnyQuiet, kNone, At(P::kTrim)},
    {10, On(S::kDataRangeCompare), kAnyError, kAnyQuiet,
     {Show::kMessage, 21, 29, "*DATA line too SMALL*", kErrorBeep, ToneAt::kAfterText, false,
      Then::kPressAnyKey},
     At(P::kDataRangeReport)},
    // The file-type test with QuietTest clear has gone to rule 3, so here it is set.
    {11, On(S::kVerticalOpenSourceExists, S::kVerticalCutOpen, S::kFileTypeTestOpen), kAnyError,
     kAnyQuiet, kFilenameError, At(P::kMainMenu)},
    {12, On(S::kMergeProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {13, On(S::kPadProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {14, On(S::kDataRangeProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {15, On(S::kGlueProbe), Errors(errors::kFileNotFound), kAnyQuiet, kNone, kNextStep},
    {16, On(S::kGlueProbe), kAnyError, kAnyQuiet, kNone, At(P::kGlue)},
    {17, On(S::kVerticalProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {18, On(S::kBinaryProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {19, On(S::kSearchReplaceProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {20, On(S::kInspectProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {21, On(S::kAppendOpenFirst), kAnyError, kAnyQuiet, kErrorInFileName, At(P::kUtilitiesMenu)},
    {22, On(S::kFieldSplitOpen), kAnyError, kAnyQuiet, kNone, At(P::kUtilitiesMenu)},
    {23, On(S::kAppendProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {24, On(S::kFieldSplitProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {25, On(S::kRenameFile), kAnyError, kAnyQuiet, ToneThenNotice(20, 30, "UNSUCCESSFUL RENAME"),
     At(P::kUtilitiesMenu)},
    {26, On(S::kPrintLine), kAnyError, kAnyQuiet,
     ToneThenNotice(24, 23, "ERROR OCCURRED - PRINTER PROBLEM?", {2000, 2}), At(P::kPrint)},
    {27, On(S::kPrintReadLine), kAnyError, kAnyQuiet,
     {Show::kMessage, 12, 23, "ERROR OCCURRED - BINARY FILE ????", kErrorBeep, ToneAt::kBeforeText,
      true, Then::kPause},
     At(P::kPrint)},
    {28, On(S::kStatsOpen), kAnyError, kAnyQuiet, kFilenameError, At(P::kUtilitiesMenu)},
    {29, On(S::kExtractOpen), kAnyError, kAnyQuiet, ToneThenNotice(8, 35, "File ERROR"),
     At(P::kExtractLines)},
    {30, On(S::kPrintOpen, S::kFindOpen, S::kViewOpen), kAnyError, kAnyQuiet,
     ToneThenNotice(16, 35, "CANNOT FIND"), At(P::kUtilitiesMenu)},
    {31, On(S::kDataRangeOpen), kAnyError, kAnyQuiet, ToneThenNotice(15, 35, "CANNOT FIND"),
     At(P::kDataRange)},
    {32, On(S::kDirectoryListing), kAnyError, kAnyQuiet, {Show::kBeepNotice}, At(P::kMainMenu)},
    {33, On(S::kBinaryOpenSourceLengths, S::kBinaryOpenSourceRatio), kAnyError, kAnyQuiet,
     Notice(20, 35, "CANNOT FIND"), At(P::kBinaryCut)},
    {34, On(S::kFieldSplitTakeField), kAnyError, kAnyQuiet, Notice(20, 32, "DATA SIZE ERROR"),
     At(P::kUtilitiesMenu)},
    {35, On(S::kAppendOpenSecond), kAnyError, kAnyQuiet, kErrorInFileName, At(P::kUtilitiesMenu)},
    {36, kAnyStatement, Errors(errors::kDiskFull), kAnyQuiet,
     Notice(23, 26, "DISK is FULL.  Use New Disk"), At(P::kMainMenu)},
    {37, On(S::kFillingBuild, S::kFillingExample, S::kVerticalShortLine), kAnyError, kAnyQuiet,
     {Show::kToneOnly}, At(P::kMainMenu)},
    {38, kAnyStatement,
     Errors(errors::kPermissionDenied, errors::kDiskNotReady, errors::kDiskMediaError), kAnyQuiet,
     Notice(23, 35, "CHECK DRIVE"), At(P::kMainMenu)},
    {39, kAnyStatement, Errors(errors::kOutOfPaper, errors::kDeviceTimeout), kAnyQuiet,
     Notice(23, 21, "Check PRINTER PAPER and ON-LINE SWITCH"), At(P::kMainMenu)},
    {40, kAnyStatement, kAnyError, kAnyQuiet, {Show::kErrorCodeScreen}, At(P::kEnd)},
};

constexpr bool RulesAreNumberedInOrder() {
  int expected = 1;
  for (const Rule& rule : kRules) {
    if (rule.number != expected++) return false;
  }
  return expected == 41;
}
static_assert(RulesAreNumberedInOrder());
static_assert(kRules[std::size(kRules) - 1].statements.count == 0 &&
                  kRules[std::size(kRules) - 1].errors.count == 0,
              "the last rule must catch everything");

const Rule& RuleFor(const Program& p, const Failure& failure) {
  for (const Rule& rule : kRules) {
    if (!rule.statements.Matches(failure.StatementNumber)) continue;
    if (!rule.errors.Matches(failure.error)) continue;
    if (rule.quiet == Quiet::kSet && !p.QuietTest) continue;
    if (rule.quiet == Quiet::kClear && p.QuietTest) continue;
    return rule;
  }
  return kRules[std::size(kRules) - 1];
}

Place ErrorCodeScreen(Program& p, const Failure& failure) {
  Locate(p, 12, 1);
  Print(p, "The ERROR code was");
  Print(p, PrintedWhole(failure.error));
  Print(p, "and it occurred on Line #");
  PrintLine(p, PrintedWhole(static_cast<int>(failure.StatementNumber)));
  PrintLine(p, "");
  PrintLine(p, " You may want to look these codes up in any BASIC MANUAL if you need more help.");
  PrintLine(p, "   They are BASIC error codes, Not DOS!");
  PressAnyKey(p);
  return ProgramEnd(p);
}

void ShowMessage(Program& p, const Action& a) {
  if (a.tone_at == ToneAt::kBeforeText) Tone(p, a.tone.frequency, a.tone.ticks);
  if (a.clear_first) Cls(p);
  PrintLineAt(p, a.row, a.col, a.text);
  if (a.tone_at == ToneAt::kAfterText) Tone(p, a.tone.frequency, a.tone.ticks);
  if (a.then == Then::kPause) TimedPause(p);
  if (a.then == Then::kPressAnyKey) PressAnyKey(p);
}

}  // namespace

Place ErrorTrap(Program& p, const Failure& failure) {
  const Rule& rule = RuleFor(p, failure);
  const Action& a = rule.action;
  switch (a.show) {
    case Show::kNothing: break;
    case Show::kMessage: ShowMessage(p, a); break;
    case Show::kToneOnly: Tone(p, a.tone.frequency, a.tone.ticks); break;
    case Show::kBeepNotice:
      p.notice_row = 23;
      BeepNotice(p);
      break;
    case Show::kErrorCodeScreen: return ErrorCodeScreen(p, failure);
  }
  if (rule.resume.after_probe) {
    // Only ExistenceProbe can go on after its probe; a probe failure thrown past it ends the
    // operation, and its menu comes back.
    return p.CurrentMenu == 2 ? Place::kUtilitiesMenu : Place::kMainMenu;
  }
  return rule.resume.place;
}

bool TrapResumesAfterProbe(const Program& p, const Failure& failure) {
  return RuleFor(p, failure).resume.after_probe;
}

bool ExistenceProbe(Program& p, Statement statement, const std::string& typed_name) {
  std::string host = HostName(typed_name);
  // Non-blocking, so that a name that is a pipe with no writer cannot hang the probe.
  int fd = p.fs.Open(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    p.fs.Close(fd);
    return true;
  }
  Failure failure{statement, ErrorNumberFromErrno(-fd, host)};
  if (TrapResumesAfterProbe(p, failure)) return false;
  throw failure;
}

}  // namespace feldor
