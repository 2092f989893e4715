#pragma once
// A reflected record kept as XML text inside a string member, as the option
// files keep some of their records. Main thread only.

#include "ClassEngine/members.h"

namespace ui {

// Fills the record from the XML in text; with reset its members take their
// defaults first. Tags that match no member are passed over. An empty or
// unreadable text leaves the (possibly reset) record as it was.
void LoadRecordFromXmlText(const _str& text, BaseClass& record, bool reset);
// Writes the record as XML text into text.
void SaveRecordToXmlText(BaseClass& record, _str& text);

}  // namespace ui
