/*
 * Turns a failure into a notice on the screen and the next place for the program to go. ErrorTrap
 * and TrapResumesAfterProbe both look the failure up through RuleFor, which walks a constant table
 * in order. The chosen rule's action runs first and its resume point is read afterwards, except
 * for the error-code screen, which returns its own place. The lookup reads QuietTest and changes
 * nothing, so asking about a failure before trapping it yields the same rule. Order is part of the
 * table's meaning: a broad rule moved up would hide narrower ones below it.
 */
#include "shell/error_trap.h"

#include <array>
#include <cstddef>

#include "shell/numbers.h"
#include "shell/routines.h"
#include "shell/start_up.h"

namespace feldor {

namespace {

// --- The shape of a rule -------------------------------------------------------------------

template <typename T>
struct SmallSet {
  // Four is the limit: a rule listing a fifth value does not compile until this size is raised.
  std::array<T, 4> items{};
  std::size_t count = 0;  // 0 matches everything

  // Only the first count items are compared. The unused slots hold T's zero value, which must not
  // pass for a listed one.
  constexpr bool Matches(T value) const {
    if (count == 0) return true;
    for (std::size_t i = 0; i < count; ++i) {
      if (items[i] == value) return true;
    }
    return false;
  }
};

// The count comes from the argument list, so it cannot drift from the items. Calling this with no
// arguments would give the set that matches everything.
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

// kAny leaves QuietTest out of the match; kSet needs it true and kClear needs it false.
enum class Quiet { kAny, kSet, kClear };

// The value also decides which Action fields count: kMessage uses row, col, text and style,
// kToneOnly uses just the style's tone, and the others use none.
enum class Show {
  kNothing,
  kMessage,  // the message at its place, with its tone and its ending
  kToneOnly,
  kBeepNotice,       // "Filename Cannot be Used" on row 23
  kErrorCodeScreen,  // ends the program
};
// The text is null unless a rule gives one, so an action with kMessage must supply its own.
struct Action {
  Show show = Show::kNothing;
  int row = 0;
  int col = 0;
  const char* text = nullptr;
  NoticeStyle style{};
};

constexpr Action kNone{};
// Message, then tone, then the pause: the usual notice.
constexpr Action Message(int row, int col, const char* text, ToneSpec tone = kErrorBeepTone) {
  // Only the tone is named here; the remaining style fields keep the defaults of NoticeStyle.
  return {Show::kMessage, row, col, text, {.tone = tone}};
}
// Tone first, then message, then the pause.
constexpr Action ToneThenMessage(int row, int col, const char* text,
                                 ToneSpec tone = kErrorBeepTone) {
  return {Show::kMessage, row, col, text, {.tone = tone, .tone_first = true}};
}
constexpr Action kFilenameError = ToneThenMessage(20, 30, "FILENAME ERROR...");
constexpr Action kErrorInFileName = ToneThenMessage(20, 31, "ERROR in FILE NAME");

// Where the program goes on: a place, or the step after the existence probe that failed
// (which only the probe itself can take, by going on with a free name).
struct Resume {
  // When this is true, place is not read, so the menu given in kNextStep is only a filler.
  bool after_probe;
  Place place;
};
constexpr Resume At(Place place) { return {false, place}; }
constexpr Resume kNextStep{true, Place::kMainMenu};

// All three conditions, statements, errors and quiet, must hold for a rule to apply. RuleFor goes
// by position in the table; number serves the compile-time check and the reader.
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
    {1, On(S::kSourceOpenForSize), kAnyError, kAnyQuiet, Message(16, 47, "ERROR in FILESPEC"),
     At(P::kMainMenu)},
    {2, On(S::kSourceCountLines), kAnyError, kAnyQuiet,
     Message(16, 5, "Probably NOT an ASCII file - cannot continue this operation - Sorry !"),
     At(P::kMainMenu)},
    {3, On(S::kFileTypeTestOpen), kAnyError, Quiet::kClear, kFilenameError, At(P::kAsciiCheck)},
    {4, On(S::kGlueOpenLeft), kAnyError, kAnyQuiet, kFilenameError, At(P::kUtilitiesMenu)},
    {5, On(S::kGlueOpenRight), kAnyError, kAnyQuiet, kFilenameError, At(P::kGlue)},
    {6, On(S::kTrimProbe), Errors(errors::kFileNotFound), kAnyQuiet, kNone, kNextStep},
    {7, On(S::kDestinationProbe), kAnyError, kAnyQuiet, kNone, kNextStep},
    {8, On(S::kMergeOpen), kAnyError, kAnyQuiet,
     Message(16, 25, "FILE NAME PROBLEM - Please Check", {3000, 3}), At(P::kMainMenu)},
    {9, On(S::kTrimOpenSource), kAnyError, kAnyQuiet, kNone, At(P::kTrim)},
    {10,
     On(S::kDataRangeCompare),
     kAnyError,
     kAnyQuiet,
     {Show::kMessage, 21, 29, "*DATA line too SMALL*", {.then = NoticeStyle::Then::kPressAnyKey}},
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
    {25, On(S::kRenameFile), kAnyError, kAnyQuiet, ToneThenMessage(20, 30, "UNSUCCESSFUL RENAME"),
     At(P::kUtilitiesMenu)},
    {26, On(S::kPrintLine), kAnyError, kAnyQuiet,
     ToneThenMessage(24, 23, "ERROR OCCURRED - PRINTER PROBLEM?", {2000, 2}), At(P::kPrint)},
    {27,
     On(S::kPrintReadLine),
     kAnyError,
     kAnyQuiet,
     {Show::kMessage,
      12,
      23,
      "ERROR OCCURRED - BINARY FILE ????",
      {.tone_first = true, .clear_first = true}},
     At(P::kPrint)},
    {28, On(S::kStatsOpen), kAnyError, kAnyQuiet, kFilenameError, At(P::kUtilitiesMenu)},
    {29, On(S::kExtractOpen), kAnyError, kAnyQuiet, ToneThenMessage(8, 35, "File ERROR"),
     At(P::kExtractLines)},
    {30, On(S::kPrintOpen, S::kFindOpen, S::kViewOpen), kAnyError, kAnyQuiet,
     ToneThenMessage(16, 35, "CANNOT FIND"), At(P::kUtilitiesMenu)},
    {31, On(S::kDataRangeOpen), kAnyError, kAnyQuiet, ToneThenMessage(15, 35, "CANNOT FIND"),
     At(P::kDataRange)},
    {32, On(S::kDirectoryListing), kAnyError, kAnyQuiet, {Show::kBeepNotice}, At(P::kMainMenu)},
    {33, On(S::kBinaryOpenSourceLengths, S::kBinaryOpenSourceRatio), kAnyError, kAnyQuiet,
     Message(20, 35, "CANNOT FIND"), At(P::kBinaryCut)},
    {34, On(S::kFieldSplitTakeField), kAnyError, kAnyQuiet, Message(20, 32, "DATA SIZE ERROR"),
     At(P::kUtilitiesMenu)},
    {35, On(S::kAppendOpenSecond), kAnyError, kAnyQuiet, kErrorInFileName, At(P::kUtilitiesMenu)},
    {36, kAnyStatement, Errors(errors::kDiskFull), kAnyQuiet,
     Message(23, 26, "DISK is FULL.  Use New Disk"), At(P::kMainMenu)},
    {37,
     On(S::kFillingBuild, S::kFillingExample, S::kVerticalShortLine),
     kAnyError,
     kAnyQuiet,
     {Show::kToneOnly},
     At(P::kMainMenu)},
    {38, kAnyStatement,
     Errors(errors::kPermissionDenied, errors::kDiskNotReady, errors::kDiskMediaError), kAnyQuiet,
     Message(23, 35, "CHECK DRIVE"), At(P::kMainMenu)},
    {39, kAnyStatement, Errors(errors::kOutOfPaper, errors::kDeviceTimeout), kAnyQuiet,
     Message(23, 21, "Check PRINTER PAPER and ON-LINE SWITCH"), At(P::kMainMenu)},
    {40, kAnyStatement, kAnyError, kAnyQuiet, {Show::kErrorCodeScreen}, At(P::kEnd)},
};

// Counting starts at 1 and stands at 41 after forty rules. A gap, a repeat, a swap or an added
// rule stops the build, and adding one means changing the 41 as well.
constexpr bool RulesAreNumberedInOrder() {
  int expected = 1;
  for (const Rule& rule : kRules) {
    if (rule.number != expected++) return false;
  }
  return expected == 41;
}
static_assert(RulesAreNumberedInOrder());
// An empty set matches everything, so two zero counts show that the last rule filters by neither
// statement nor error.
static_assert(kRules[std::size(kRules) - 1].statements.count == 0 &&
                  kRules[std::size(kRules) - 1].errors.count == 0,
              "the last rule must catch everything");

// The result refers to the constant table, so it stays valid after the call. For example,
// kGlueProbe with kFileNotFound stops at rule 15, while with kBadFileName it fails that rule's
// error test and stops at 16.
const Rule& RuleFor(const Program& p, const Failure& failure) {
  for (const Rule& rule : kRules) {
    if (!rule.statements.Matches(failure.StatementNumber)) continue;
    if (!rule.errors.Matches(failure.error)) continue;
    if (rule.quiet == Quiet::kSet && !p.QuietTest) continue;
    // This sends kFileTypeTestOpen past rule 3 when QuietTest is set, so that rule 11 decides and
    // the program goes to the main menu instead of the ASCII check.
    if (rule.quiet == Quiet::kClear && p.QuietTest) continue;
    return rule;
  }
  // Rule 40 already matches whatever arrives here, so this return only gives the function a result
  // on every path.
  return kRules[std::size(kRules) - 1];
}

// The "Line #" is the numeric value of the Statement. The literals carry no spaces around the
// numbers because PrintedWhole brings them: 64 and 540 give "was 64 and it occurred on Line # 540
// ".
Place ErrorCodeScreen(Program& p, const Failure& failure) {
  Locate(p, 12, 1);
  Print(p, "The ERROR code was");
  Print(p, PrintedWhole(failure.error));
  Print(p, "and it occurred on Line #");
  PrintLine(p, PrintedWhole(static_cast<int>(failure.StatementNumber)));
  PrintLine(p, "");
  PrintLine(p, " You may want to look these codes up in any BASIC MANUAL if you need more help.");
  PrintLine(p, "   They are BASIC error codes, Not DOS!");
  // The wait must come before ProgramEnd, or the user would have no time to read the codes.
  PressAnyKey(p);
  return ProgramEnd(p);
}

}  // namespace

// The notice is finished, its pause or key wait included, before the place is returned.
Place ErrorTrap(Program& p, const Failure& failure) {
  const Rule& rule = RuleFor(p, failure);
  const Action& a = rule.action;
  switch (a.show) {
    case Show::kNothing: break;
    case Show::kMessage: Notice(p, a.row, a.col, a.text, a.style); break;
    case Show::kToneOnly: Tone(p, a.style.tone.frequency, a.style.tone.ticks); break;
    case Show::kBeepNotice: BeepNotice(p, 23); break;
    // Returning here skips the resume logic below, so ProgramEnd's result is used and not the
    // place in the rule.
    case Show::kErrorCodeScreen: return ErrorCodeScreen(p, failure);
  }
  if (rule.resume.after_probe) {
    // Only ExistenceProbe can go on after its probe; a probe failure thrown past it ends the
    // operation, and its menu comes back.
    return p.CurrentMenu == 2 ? Place::kUtilitiesMenu : Place::kMainMenu;
  }
  return rule.resume.place;
}

// Shows and sounds nothing, so a probe can ask whether a failure means a free name without
// disturbing the screen.
bool TrapResumesAfterProbe(const Program& p, const Failure& failure) {
  return RuleFor(p, failure).resume.after_probe;
}

}  // namespace feldor
