// Which documents a batch extracts and where each target goes: files named on the
// command line are taken whatever their name; folders are walked recursively for
// names ending in ".wps" in any letter case. A link to a file met in a walk is not
// followed: it is skipped, and said so.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qandor/document_parts.h"
#include "qandor/file_identity.h"
#include "qandor/stop_token.h"

struct PlannedFile {
    std::u16string source;
    std::u16string target;                               // empty for a folder that could not be read
    std::u16string problem;                              // not empty: the file fails with this message, unread
    std::u16string skipped;                              // not empty: the file is skipped with this message, unread
    std::optional<qandor::FileIdentity> sourceIdentity;  // when the source exists
    bool walked = false;  // met in a folder walk: its name must not be a link when it is opened
    // The folders of the source's and the target's paths after their first so many
    // characters (the folder PATH walked, --out) are the walk's: none is reached through
    // a link, also not one put in a folder's place after the walk listed it. 0: none.
    std::size_t sourceLinkFreeFrom = 0;
    std::size_t targetLinkFreeFrom = 0;
    // The target's name, beside its source, was in the planning's listing of that folder
    // under no spelling that differs only in ASCII letter case, and no other target of the
    // folder folds to it; all of the folder's names are ASCII (so no file system folds
    // another name to it). Without --force it is then taken as free unlooked at: a file
    // that appears there meanwhile is never replaced, as the rename refuses it.
    bool targetUnlisted = false;
    // From 1: the target holds only that document of the source (--each-document).
    int document = 0;
};

// The file name with its last extension replaced by `extension` (".txt", ".docx",
// ".odt"), or that appended when it has none. A leading dot starts no extension (".wps"
// becomes ".wps.txt").
std::u16string TargetName(std::u16string_view fileName, std::u16string_view extension = u".txt");

// True when the name ends in ".wps" in any letter case.
bool HasWpsExtension(std::u16string_view fileName);

// In the order of the paths, each folder's content sorted by name. Each target stands
// beside its source, or under outFolder: at its path relative to the folder PATH it
// was found in, or as outFolder/name.txt for a file PATH; its extension is the kind's
// (".txt", ".docx", ".odt"). A source reached twice (the
// same file by identity, or by path when it does not exist) is planned once. A target
// that an earlier file of the batch writes, or that is another source of the batch, is
// a problem; targets are compared by the identity of their folder and their name, so
// that a link to a folder does not make one target two.
// A stop asked for (`stop`) ends the planning between two entries: what was planned
// by then comes back, and the batch extracts none of it.
std::vector<PlannedFile> PlanBatch(const std::vector<std::u16string>& paths,
                                   const std::optional<std::u16string>& outFolder,
                                   qandor::TargetKind kind = qandor::TargetKind::Text, qandor::StopToken stop = {});
