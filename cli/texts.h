// The command line's own texts about a document, exactly as the reports show them. The
// job's messages, which the dialog shows too, are in job/include/qandor/messages.h; the usage
// is in usage_text.cpp, the options' texts in option_table.h.
#pragma once

#include <string_view>

namespace texts {

inline constexpr std::u16string_view kTargetExists = u"the target exists (--force overwrites it)";
inline constexpr std::u16string_view kTargetIsAnotherSource =
    u"the target is another source of this batch: not overwritten";
inline constexpr std::u16string_view kTargetIsNoFile = u"the target exists and is not a regular file: not written";
inline constexpr std::u16string_view kFolderNotWritable =
    u"the target's folder is not writable: a whole-file replace needs it";
inline constexpr std::u16string_view kLinkNotFollowed = u"a link to a file: not followed (name its file to extract it)";
inline constexpr std::u16string_view kInterrupted = u"interrupted: no target written";
inline constexpr std::u16string_view kOutOfMemory = u"Out of memory.";
// Rescue mode found no region and no text cell (qandor::FoundNoText): no target is written.
inline constexpr std::u16string_view kNoTextFound = u"no text found: not a WPS2002 document";
// A batch whose PATHs are folders that hold no name ending in ".wps".
inline constexpr std::u16string_view kNoDocumentsFound = u"no .wps documents found";
// Followed by the earlier source's path and kNotWrittenTwice.
inline constexpr std::u16string_view kSameTargetAs = u"same target as ";
inline constexpr std::u16string_view kNotWrittenTwice = u": not written twice";
// Followed by the path under which the same file (a hard link) is extracted, and
// kExtractedOnce.
inline constexpr std::u16string_view kSameFileAs = u"the same file as ";
inline constexpr std::u16string_view kExtractedOnce = u": extracted once";

}  // namespace texts
