// The extraction job: what the dialog and the command line hand in (the request and
// the options), what they get back (the outcome and the report), and the one
// operation that turns a source document file into a text file.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "qandor/document_parts.h"
#include "qandor/document_writers.h"
#include "qandor/extraction_figures.h"
#include "qandor/extraction_mode.h"
#include "qandor/file_identity.h"
#include "qandor/format_regions.h"
#include "qandor/rescue_counts.h"
#include "qandor/stop_token.h"

namespace qandor {

// NoText: only with JobOptions::refuseNoText, for a source in which rescue mode found
// nothing (FoundNoText); the outcome's text is then empty.
enum class OutcomeKind { Alert, Result, NoText };

struct ExtractionRequest {
    std::u16string sourcePath;  // used exactly as given
    std::u16string targetPath;  // used exactly as given
};

struct ExtractionOutcome {
    OutcomeKind kind = OutcomeKind::Result;
    std::u16string text;
};

struct JobOptions {
    // The dialog's choice is ModeForDialog (extraction_mode.h).
    ExtractionMode mode = ExtractionMode::Format;
    TargetEncoding encoding = TargetEncoding::Utf16LittleEndian;
    // Write to standard output instead of a file: the request's targetPath is then
    // only the name shown in the outcome's text.
    bool toStandardOutput = false;
    // Convert the Menksoft glyph codes of the extracted text (U+E234..U+E34F) to
    // standard Unicode Mongolian, in the spelling given, before it is encoded; everything
    // else is kept. None: the glyph codes stay.
    UnicodeConversion unicode;
    // Write the target as a new file beside it (TargetFile::CreateBeside), handed to the
    // disk and renamed over the target only once all of it is written: a run that fails
    // or is stopped (`stop`) leaves neither that file nor a changed target behind.
    bool replaceTargetWhole = false;
    // With replaceTargetWhole: whether the rename may replace a file that stands at the
    // target's name by then. When not, such a file stays, the new one is removed, and
    // the run ends in an Alert with JobReport::targetProblem TargetProblem::Appeared.
    bool replaceExistingTarget = true;
    // Asks a run with replaceTargetWhole to stop: its reads and writes fail and nothing
    // is renamed.
    StopToken stop;
    // Whether the source's name may be a symbolic link (one the user named) or must not
    // (one met in a folder walk: it is then refused).
    bool followSourceLink = true;
    // The folders of the source's and the target's paths after their first so many
    // characters are reached without a link (a walk's folders, below the folder the
    // user named, and those under --out): 0 follows links in every folder.
    std::size_t sourceLinkFreeFrom = 0;
    std::size_t targetLinkFreeFrom = 0;
    // With replaceTargetWhole: called once the new file is written and closed, just
    // before the rename; where a test puts a file that appears meanwhile.
    std::function<void()> beforeReplace;
    // With replaceTargetWhole: the new file is written, its write-out to the disk begun
    // and closed, but it is neither waited for nor renamed. A Result leaves it standing
    // (JobReport::newTarget), for the caller to flush with others at once
    // (FlushNewTargets) and then rename (RenameNewTarget); an Alert removes it as ever.
    // Such a caller judges the target itself (the batch: InspectTarget), and a rename
    // replaces a name, never the file behind it: the run does not look at the target.
    bool leaveNewTarget = false;
    // What the target holds: the text (encoding, unicode and the byte-order
    // mark as above), or an editable document, .docx or .odt, packed by
    // document_package.h's PackDocument (a build without it ends such a run in an
    // Alert that says so), titled with the source's file name and made by "Qandor"
    // `toolVersion`. A document always holds Unicode Mongolian; the encoding and
    // `unicode` do not apply to it.
    TargetKind target = TargetKind::Text;
    std::string toolVersion;
    // A source in which rescue mode finds no text (FoundNoText) ends in
    // OutcomeKind::NoText, its target not written: the target is opened only once the
    // source is read and rescued, so that it is neither created nor truncated.
    bool refuseNoText = false;
    // The language of a document's one heading (over the text recovered outside the
    // document's regions).
    HeadingLanguage headingLanguage = HeadingLanguage::Mongolian;
    // From 1: only that document of a file in which rescue mode found several is written
    // (OneDocument); 0 writes all of the file.
    int documentOnly = 0;
};

// Why the target could not be written, where a caller tells it in words of its own.
enum class TargetProblem {
    None,
    Appeared,              // a file stood at the name by the rename (replaceExistingTarget false)
    FolderMissing,         // the folder of the target does not exist
    FolderRefusesNewFile,  // the new file beside the target may not be made there
};

// Filled as far as the run got: a run that ends in an Alert or out of memory leaves
// the fields it did not reach as they are.
struct JobReport : ExtractionFigures {
    // Why the source or the target could not be opened or written: the system's reason
    // ("No such file or directory", "No space left on device"); empty otherwise.
    // Also why a document could not be packed (or that the build cannot pack one).
    std::u16string failureReason;
    TargetProblem targetProblem = TargetProblem::None;
    std::u16string newTarget;                       // the new file a Result left standing (leaveNewTarget)
    std::optional<FileIdentity> newTargetIdentity;  // its identity, where known
};

// The new files of runs with leaveNewTarget, finished as a group: every one written out
// and waited for with one flush of each file system they are on (syncfs; a flush of
// each file where the system has none), then each renamed, then each folder flushed
// once. A file is whole under its target's name only after all three.
bool CanFlushNewTargetsTogether();  // false where each file is flushed on its own (Windows)
std::u16string FlushNewTargets(const std::vector<std::u16string>& newTargets);  // the reason it failed, or empty
// Renames `newTarget` over (replaceExisting) or to `targetPath`; the reason it failed,
// or empty. Where it would replace and must not, the reason is empty and `appeared` true.
// The folders after the first `linkFreeFrom` characters are reached without a link.
std::u16string RenameNewTarget(const std::u16string& newTarget, const std::u16string& targetPath, bool replaceExisting,
                               bool& appeared, std::size_t linkFreeFrom = 0);
void FlushFoldersOf(const std::vector<std::u16string>& targetPaths);
void RemoveNewTarget(const std::u16string& newTarget);

// Thrown for a source of kMaxSourceLength bytes or more: the dialog tells it as out of
// memory, the command line names the limit (what()).
class SourceTooLarge : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

// The new file that a run with replaceTargetWhole writes at this moment, as the native
// path (NUL-terminated), or nullptr: what a signal handler that ends the process may
// remove first (unlink is async-signal-safe). For a handler of the job's own thread.
const char* NewTargetBeingWritten();
// While one lives, a stop that would end the process is held back: a run holds one
// while it makes a new file and until its name is published, as a second stop between
// the two would end the process before its handler knew which file to remove. Such a
// handler asks StopSignalsHeldBack() and, while held, leaves its signal to
// HoldBackStopSignal and returns; the hold raises it again as it ends. Flags, not a
// signal mask: no system call for each new file. Both calls are async-signal-safe.
class StopSignalsHeld {
public:
    explicit StopSignalsHeld(bool hold);
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    bool held_;
};
bool StopSignalsHeldBack();
void HoldBackStopSignal(int signal);

// While one lives (on its thread), the folder a walk starts from (a folder PATH, --out:
// the first JobOptions::sourceLinkFreeFrom or targetLinkFreeFrom characters of a path)
// is opened once and held: every later run reaches the walk's folders below the folder
// it opened, whatever is put at its path meanwhile (one removed is opened again by its
// path). Without one, each call opens it by its path again. For a batch, around its runs.
class WalkRootsHeld {
public:
    WalkRootsHeld();
    ~WalkRootsHeld();
    WalkRootsHeld(const WalkRootsHeld&) = delete;
    WalkRootsHeld& operator=(const WalkRootsHeld&) = delete;
};

// The source read as RunExtraction reads it (options.followSourceLink,
// options.sourceLinkFreeFrom: no FIFO or device opened, a name that must not be a link
// refused, a walk's folders reached without a link) and rescued by options.mode; none
// where it cannot be opened or read whole. Throws std::bad_alloc, SourceTooLarge.
std::optional<ExtractedDocument> ExtractSource(const std::u16string& sourcePath, const JobOptions& options);

// Reads the source, runs the mode (ExtractDocument) and writes the target. Returns an
// Alert for a missing path or a file that cannot be opened, read whole or written,
// otherwise the success text. Throws std::bad_alloc when a buffer cannot be had, and
// SourceTooLarge (the target then holds the byte-order mark alone, or with refuseNoText
// is not touched, and both files are closed).
ExtractionOutcome RunExtraction(const ExtractionRequest& request, const JobOptions& options, JobReport& report);

}  // namespace qandor
