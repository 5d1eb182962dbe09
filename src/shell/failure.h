// The one failure type of the program, and the numbers of the statements that can fail.
//
// A failing statement throws Failure with its StatementNumber and the program's error number;
// the place loop hands it to the error trap, whose rule table decides what the user sees and
// where the program goes next. Statement numbers are stable: they are shown after "Line #" on
// the error-code screen. Each subsystem keeps its own hundred.
#pragma once

#include <string>

namespace feldor {

enum class Statement : int {
  // Shell
  kDirectoryListing = 110,  // the listing, or reading its pattern
  kRunShell = 120,          // starting the command interpreter
  // File-type test, source prompt, destination
  kFileTypeTestOpen = 210,   // opening the file to test
  kFileTypeTestRead = 211,   // reading a line of the file to test
  kSourceOpenForSize = 220,  // opening the source to measure its size
  kSourceCountLines = 221,   // reading a line while counting lines for L
  kDestinationProbe = 230,   // existence probe of the first output name
  // Text cutting and inspect
  kCutOpenSource = 310,
  kCutReadLine = 311,
  kCutOpenPiece = 312,
  kCutWritePiece = 313,
  kCutClosePiece = 314,
  kInspectProbe = 350,  // existence probe of the save file
  kInspectOpenSave = 351,
  kInspectOpenSource = 352,
  kInspectReadLine = 353,
  kInspectWriteSave = 354,
  kInspectCloseSave = 355,
  kInspectRemoveSave = 356,
  // Binary cutting
  kBinaryOpenSourceLengths = 410,  // opening the source, method L
  kBinaryOpenSourceRatio = 411,    // opening the source, method R
  kBinaryProbe = 420,              // existence probe of the first output name
  kBinaryRatioDivide = 430,        // the cluster rule's division by the ratio's total
  kBinaryCopyOpenSource = 440,
  kBinaryCopyRead = 441,
  kBinaryCreateOutput = 442,
  kBinaryWriteOutput = 443,
  kBinaryCloseOutput = 444,
  // Record tools
  kVerticalOpenSourceExists = 510,  // opening the source to see that it exists
  kVerticalCutOpen = 511,           // opening source and output at the start of the pass
  kVerticalProbe = 512,
  kVerticalShortLine = 513,  // the too-short-line notice of the pass
  kVerticalReadLine = 514,   // reading a line of the source in the pass
  kVerticalWriteOutput = 515,
  kVerticalCloseOutput = 516,
  kFillingBuild = 520,
  kFillingExample = 521,
  kPadProbe = 530,
  kTrimProbe = 540,
  kTrimOpenSource = 541,  // the open test, and opening it for the pass
  kTrimReadLine = 542,
  kTrimOpenOutput = 543,
  kTrimWriteOutput = 544,
  kTrimCloseOutput = 545,
  kGlueOpenLeft = 550,   // opening the left-side file to see that it exists
  kGlueOpenRight = 551,  // the same for the right-side file
  kGlueProbe = 552,
  kGlueOpenLeftForPass = 553,
  kGlueOpenRightForPass = 554,
  kGlueReadLeft = 555,
  kGlueReadRight = 556,
  kGlueOpenOutput = 557,
  kGlueWriteOutput = 558,
  kGlueCloseOutput = 559,
  kFieldSplitOpen = 560,
  kFieldSplitProbe = 561,
  kFieldSplitTakeField = 562,
  kFieldSplitRead = 563,    // reading a line of the source
  kFieldSplitCreate = 564,  // making a numbered file
  kFieldSplitWrite = 565,
  kFieldSplitClose = 566,
  kDataRangeOpen = 570,
  kDataRangeProbe = 571,
  kDataRangeCompare = 572,
  kDataRangeRead = 573,    // reading a line of the source
  kDataRangeCreate = 574,  // making the output file
  kDataRangeWrite = 575,
  kDataRangeClose = 576,
  kDataRangeRemove = 577,  // deleting an output that holds no line that passed
  // Utilities
  kMergeOpen = 610,  // opening the source file or the file to insert
  kMergeProbe = 611,
  kMergeReadSource = 612,
  kMergeOpenOutput = 613,
  kMergeWrite = 614,
  kMergeClose = 615,
  kMergeReadInsert = 616,
  kSearchReplaceProbe = 620,
  kSearchReplaceOpenSource = 621,
  kSearchReplaceRead = 622,
  kSearchReplaceOpenNew = 623,
  kSearchReplaceWrite = 624,
  kSearchReplaceClose = 625,
  kFindOpen = 630,
  kFindRead = 631,  // reading a line of the file searched
  kViewOpen = 640,
  kViewRead = 641,  // reading a line of the file viewed
  kPrintOpen = 650,
  kPrintLine = 651,
  kPrintReadLine = 652,
  kExtractOpen = 660,
  kExtractRead = 661,
  kExtractCreate = 662,  // creating a numbered output
  kExtractWrite = 663,
  kExtractClose = 664,
  kStatsOpen = 670,
  kStatsRead = 671,
  kRenameFile = 680,
  kAppendOpenFirst = 690,
  kAppendOpenSecond = 691,
  kAppendProbe = 692,
  kAppendRead = 693,   // reading a line of either file, or the first file's last byte
  kAppendWrite = 694,  // writing to the new file or after the first file's end
  kAppendClose = 695,
  kAppendCreate = 696,  // creating the joined file
};

// Error numbers the program's rules test, and a few others it raises itself.
namespace errors {
constexpr int kIllegalFunctionCall = 5;
constexpr int kOutOfMemory = 7;
constexpr int kDivisionByZero = 11;
constexpr int kDeviceTimeout = 24;
constexpr int kOutOfPaper = 27;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIoError = 57;
constexpr int kFileAlreadyExists = 58;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kDiskMediaError = 72;
constexpr int kRenameAcrossDisks = 74;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace errors

struct Failure {
  Statement StatementNumber;
  int error;
};

[[noreturn]] inline void Fail(Statement statement, int error) { throw Failure{statement, error}; }

// The program's error number for an operating-system error (a positive errno). Where the error
// concerns a named file, files/error_numbers.h looks further (a missing directory).
int ErrorNumberFromErrno(int err);

// Throws the failure of `statement` for a negative errno result.
[[noreturn]] void FailErrno(Statement statement, int negative_errno);

}  // namespace feldor
