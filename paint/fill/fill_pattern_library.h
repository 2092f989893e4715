#pragma once
// The pattern list of the fill tool and the magic wand: the sixteen built-in
// patterns followed by the user's custom patterns, which live one per XML
// file in the folder "FillPatterns" ("FillPatterns\%04d.xml" with the
// pattern's list index). The list is shown through the value list
// "DISTORTION_TYPE": "NO_DISTORTION" (0), one entry per pattern (list index
// + 1), "CUSTOM_DISTORTION" (list size + 1).

#include "ClassEngine/containers.h"
#include "paint/fill/fill_patterns.h"

namespace paint {

// The pattern list (every element has the list as its parent).
ClassArray<BasicDistortion>& FillPatternList();
// The edited copy of the chosen pattern (the fill tool's "Ptr").
ClassPtr<BasicDistortion>& FillPatternPtr();
// The list index the fill tool last made an edited copy for; -1 none.
int& PreviousPatternIndex();

// Once per run: registers the pattern classes, appends one instance of each
// built-in pattern, then the saved custom patterns, and fills "FGRTYPE" and
// "FGRSHAPE".
void InitPatternsAndLists();
// Refills "DISTORTION_TYPE" and "MTL_MAPTYPE" from the list.
void BuildDistortionList();
// Rewrites the folder: each custom pattern is saved under its list index
// (through a temporary file); then, when every write succeeded, the other
// "*.xml" files of the folder are removed.
void SavePatternLibrary();
// Appends the folder's "*.xml" files, in name order, as custom patterns. A
// file that cannot be read leaves its pattern at the defaults; members the
// pattern does not know are reported in the log and skipped. An unreadable
// file is renamed with ".bad" appended, so no later save overwrites it.
void LoadPatternLibrary();

}  // namespace paint
