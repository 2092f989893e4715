// Records kept as XML text, over the records' own string form.
#include "ui/options/record_text.h"

namespace ui {

void LoadRecordFromXmlText(const _str& text, BaseClass& record, bool reset) {
    if (reset) record.ResetMembers(&record);
    if (!*text.c_str()) return;
    _str copy;
    copy.Set(text);
    record.LoadXmlFromString(&copy);
}

void SaveRecordToXmlText(BaseClass& record, _str& text) {
    text.Set("");
    record.SaveXmlToString(&text);
}

}  // namespace ui
